// An issue of any length and content through what the exporter reads of it beyond what the
// reader and the player read: the checks of the five files, the songs' headers and the menu
// picture's titles, then the articles as the reader loads them.
#include <array>
#include <vector>

#include "fuzz/fuzz_pc.h"
#include "music/song_file.h"
#include "reader/article_directory.h"
#include "reader/article_layout.h"
#include "shell/menu_layout.h"
#include "tools/export/issue_files.h"

// Input: for each of the five files a byte that picks its length (its right length, or a
// number of whole pictures, or one of 3 more bytes), then the pattern every file repeats.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::array<uint32_t, issue_export::DATA_FILES> LENGTHS = {
        reader::ARTICLE_FILE_BYTES, reader::PICTURES_PER_FILE * reader::LARGE_PICTURE_BYTES,
        reader::PICTURES_PER_FILE * reader::SMALL_PICTURE_BYTES, 1805734, shell::SCREEN_FILE_BYTES};
    constexpr std::array<uint32_t, issue_export::DATA_FILES> RECORDS = {
        0, reader::LARGE_PICTURE_BYTES, reader::SMALL_PICTURE_BYTES, 0, 0};
    fuzz::InputReader in(data, size);
    std::array<uint32_t, issue_export::DATA_FILES> lengths{};
    for (int i = 0; i < issue_export::DATA_FILES; ++i) {
        const uint32_t pick = in.take(1);
        if (pick < 128) lengths[i] = LENGTHS[i];
        else if (RECORDS[i] && pick < 192)
            lengths[i] = RECORDS[i] * (pick % (reader::PICTURES_PER_FILE + 1));
        else lengths[i] = in.take(3) % (LENGTHS[i] + 4096);
    }
    const std::span<const uint8_t> pattern = in.rest();

    fuzz::FuzzPc& f = fuzz::reset_pc(1000);
    std::array<std::vector<uint8_t>, issue_export::DATA_FILES> files;
    for (int i = 0; i < issue_export::DATA_FILES; ++i) {
        files[i].resize(lengths[i]);
        for (size_t b = 0; b < files[i].size() && !pattern.empty(); ++b)
            files[i][b] = pattern[b % pattern.size()];
        fuzz::write_file(issue_export::data_file_name(i), files[i]);
    }
    try {
        issue_export::take_apart(*f.pc, std::move(files));
    } catch (const issue_export::ExportError&) {
        // a file the exporter turns down, with its message
    }
    return 0;
}
