// An issue of any length and content through what the exporter reads of it beyond what the
// reader and the player read: the articles and titles as the web page's search takes them from
// files nothing has checked, then the checks of the five files, the songs' headers and the menu
// picture's titles.
#include <algorithm>
#include <array>
#include <vector>

#include "display/display.h"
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

    // Each file the pattern over and over: the pattern once, then what is filled so far copied
    // after itself (a whole number of patterns each time).
    std::array<std::vector<uint8_t>, issue_export::DATA_FILES> files;
    for (int i = 0; i < issue_export::DATA_FILES; ++i) {
        std::vector<uint8_t>& f = files[i];
        f.resize(lengths[i]);
        if (pattern.empty()) continue;
        std::copy_n(pattern.begin(), std::min(pattern.size(), f.size()), f.begin());
        for (size_t filled = pattern.size(); filled < f.size(); filled *= 2)
            std::copy_n(f.begin(), std::min(filled, f.size() - filled), f.begin() + filled);
    }
    // The web page's search reads the articles and titles of files nothing has checked.
    for (int i = 0; i < static_cast<int>(reader::ARTICLE_DIRECTORY.size()); ++i)
        issue_export::article_of(files[0], i, "");
    if (files[4].size() >= display::VISIBLE_BYTES) issue_export::menu_titles(files[4].data());
    try {
        issue_export::take_apart(std::move(files));
    } catch (const issue_export::ExportError&) {
        // a file the exporter turns down, with its message
    }
    return 0;
}
