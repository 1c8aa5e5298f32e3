#include "tools/export/issue_files.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/issue_folder.h"
#include "music/song_file.h"
#include "reader/article.h"
#include "reader/article_directory.h"
#include "reader/article_layout.h"
#include "reader/glyph_sheet.h"
#include "reader/pictures.h"
#include "reader/reader_state.h"
#include "tools/export/text.h"

namespace issue_export {

namespace {

// The position is the file's number throughout: 0 articles, 1 large pictures, 2 small pictures, 3
// songs, 4 screens. Issue's accessors and the checks below use these numbers directly, so the
// order must not change.
constexpr const char* FILE_NAMES[DATA_FILES] = {reader::ARTICLE_FILE, reader::LARGE_PICTURE_FILE,
                                                reader::SMALL_PICTURE_FILE, music::SONG_FILE,
                                                shell::SCREEN_FILE};

[[noreturn]] void fail(const std::string& file, const std::string& what) {
    throw ExportError(file + ": " + what);
}

// The whole of a DOS file of the PC; nullopt when it cannot be opened.
std::optional<std::vector<uint8_t>> read_whole(platform::Pc& pc, const char* name) {
    const std::optional<uint16_t> handle = pc.open_file(name, platform::ACCESS_READ);
    if (!handle) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t piece[32768];
    // A short read does not end the loop, only a count of 0 does. A failed read counts as 0 too,
    // so the bytes read up to then are returned and left to the checks to judge.
    while (const uint16_t got = pc.read_file(*handle, piece, sizeof piece).value_or(0))
        bytes.insert(bytes.end(), piece, piece + got);
    pc.close_file(*handle);
    return bytes;
}

// Big-endian, the byte order of module headers: the bytes 0x12, 0x34 give 0x1234.
uint16_t word_be(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

std::string item_name(int index) { return "article " + std::to_string(index + 1); }

// The song file has no test here; check_songs measures it against the song offsets instead.
void check_sizes(const std::array<std::vector<uint8_t>, DATA_FILES>& files) {
    const auto exactly = [&](int i, size_t bytes, const char* what) {
        if (files[i].size() != bytes)
            fail(FILE_NAMES[i], std::to_string(files[i].size()) + " bytes, where " + what +
                                    " has " + std::to_string(bytes));
    };
    exactly(0, reader::ARTICLE_FILE_BYTES, "the article file");
    exactly(4, shell::SCREEN_FILE_BYTES, "the screen file");
    const auto records = [&](int i, size_t record, const char* what) {
        // An empty picture file passes, as 0 divides evenly; check_cells then objects only if a
        // page shows a picture from it.
        if (files[i].size() % record != 0 || files[i].size() / record > reader::PICTURES_PER_FILE)
            fail(FILE_NAMES[i], std::to_string(files[i].size()) + " bytes, not a whole number of " +
                                    what + " pictures of " + std::to_string(record) +
                                    " bytes (at most " + std::to_string(reader::PICTURES_PER_FILE) +
                                    ")");
    };
    records(1, reader::LARGE_PICTURE_BYTES, "large");
    records(2, reader::SMALL_PICTURE_BYTES, "small");
}

// Each packed plane of the directory fills its 64000 bytes from the packed bytes it has.
void check_planes(const std::vector<uint8_t>& file) {
    // One buffer serves all planes, since only the unpacked length matters here. The offsets are
    // not tested against the file's end, so check_sizes must have passed first.
    reader::Buffer plane;
    for (int i = 0; i < static_cast<int>(reader::ARTICLE_DIRECTORY.size()); ++i) {
        // take_apart leaves out the same item, so its planes are not unpacked there either.
        if (i == reader::VOTE_ITEM) continue;
        const reader::ArticleEntry& e = reader::ARTICLE_DIRECTORY[i];
        // The packed colour bytes follow the packed character bytes directly.
        const uint32_t colour_at = e.file_offset + e.packed_char_bytes;
        const struct {
            uint32_t at;
            uint16_t bytes;
            const char* name;
        } planes[] = {{e.file_offset, e.packed_char_bytes, "character"},
                      {colour_at, e.packed_colour_bytes, "colour"}};
        for (const auto& p : planes) {
            const uint32_t made = reader::unpack_plane(file.data() + p.at, p.bytes, plane);
            if (made < reader::PLANE_BYTES)
                fail(reader::ARTICLE_FILE,
                     item_name(i) + "'s " + p.name + " plane (" + std::to_string(p.bytes) +
                         " packed bytes from byte " + std::to_string(p.at) + ") unpacks to " +
                         std::to_string(made) + " of " + std::to_string(reader::PLANE_BYTES) +
                         " bytes: the file is damaged or not an article file");
        }
    }
}

std::string page_name(const Article& a, int page) {
    return item_name(a.index) + ", page " + std::to_string(page + 1);
}

// Every cell of the article's pages holds a glyph or a picture code, and every picture the
// pages show is in its file.
void check_cells(const Article& a, const std::array<std::vector<uint8_t>, DATA_FILES>& files) {
    for (int p = 0; p < a.page_count; ++p) {
        const uint8_t* codes = a.chars.data() + p * reader::PAGE_CELLS;
        // Codes below the end of the large picture range pass. Row and column are counted from 1
        // in the message, so cell 0 is row 1, column 1 and cell PAGE_COLUMNS is row 2, column 1.
        for (int cell = 0; cell < reader::PAGE_CELLS; ++cell)
            if (codes[cell] >= reader::LARGE_PICTURE_CODE + reader::PICTURES_PER_FILE)
                fail(reader::ARTICLE_FILE,
                     page_name(a, p) + ", row " + std::to_string(cell / reader::PAGE_COLUMNS + 1) +
                         ", column " + std::to_string(cell % reader::PAGE_COLUMNS + 1) + ": code " +
                         std::to_string(codes[cell]) +
                         " is neither a glyph nor a picture: the file is damaged or not an "
                         "article file");
        // The two kinds are looked up separately, as each has its own code range, file and record
        // size.
        for (const bool large : {false, true}) {
            const auto place = reader::find_picture(
                codes, large ? reader::LARGE_PICTURE_CODE : reader::SMALL_PICTURE_CODE);
            const int file = large ? 1 : 2;
            const size_t held = files[file].size() /
                                (large ? reader::LARGE_PICTURE_BYTES : reader::SMALL_PICTURE_BYTES);
            // Pictures are numbered from 0, so a file that holds 3 has numbers 0 to 2 and number 3
            // is refused.
            if (place && place->number >= held)
                fail(FILE_NAMES[file], "holds " + std::to_string(held) +
                                           (held == 1 ? " picture, but " : " pictures, but ") +
                                           page_name(a, p) + " shows picture " +
                                           std::to_string(place->number));
        }
    }
}

// Every song starts with an 8-channel module header and ends before the next song starts.
void check_songs(const std::vector<uint8_t>& file) {
    for (int s = 0; s < music::SONG_COUNT; ++s) {
        const uint32_t at = music::SONG_OFFSETS[s];
        // The last song has no successor, so it may run to the end of the file.
        const size_t end =
            s + 1 < music::SONG_COUNT ? size_t{music::SONG_OFFSETS[s + 1]} : file.size();
        const std::string song = "song " + std::to_string(s + 1) + " (F" + std::to_string(s + 1) +
                                 ", byte " + std::to_string(at) + ")";
        // Once this passes, the whole header can be read and end - at below cannot go negative.
        // The size_t operand keeps the sum from being computed in 32 bits.
        if (end > file.size() || at + size_t{music::MODULE_HEADER_BYTES} > end)
            fail(music::SONG_FILE, std::to_string(file.size()) + " bytes: too short for " + song);
        const uint8_t* header = file.data() + at;
        if (std::memcmp(header + music::SIGNATURE_AT, "8CHN", 4) != 0)
            fail(music::SONG_FILE, song + " is not an 8-channel module (no 8CHN signature)");
        const uint8_t* orders = header + music::ORDERS_AT;
        // Patterns are numbered from 0, so the highest order entry plus one is how many are
        // stored: a highest entry of 5 means 6 patterns. The whole order table is scanned, so a
        // pattern named beyond the song's played length counts as well.
        size_t bytes = music::MODULE_HEADER_BYTES +
                       size_t{music::PATTERN_BYTES} *
                           (*std::max_element(orders, orders + music::ORDER_ENTRIES) + 1u);
        // Each sample's length follows its name in the record and is counted in 16-bit words,
        // hence the doubling: 0x0100 stands for 512 bytes.
        for (int i = 0; i < music::SAMPLE_SLOTS; ++i)
            bytes += 2u * word_be(header + music::SAMPLE_RECORDS_AT +
                                  music::SAMPLE_RECORD_BYTES * i + music::SAMPLE_NAME_BYTES);
        if (at + bytes > end)
            fail(music::SONG_FILE,
                 song + " needs " + std::to_string(bytes) + " bytes, but the file holds " +
                     std::to_string(end - at) +
                     (s + 1 < music::SONG_COUNT ? " before the next song" : " after its start"));
    }
}

}  // namespace

// host_ is declared before pc_ in the class and so exists when pc_ is given it; swapping the
// members would break that.
Machine::Machine(const std::filesystem::path& dir, const std::filesystem::path& issue_folder)
    : pc_(host_, platform::MachineProfile{}, dir, {}) {
    if (!issue_folder.empty()) pc_.read_through(issue_folder);
}

std::string data_file_name(int i) { return FILE_NAMES[i]; }

// Points into the issue's own article file, so it is valid only while that Issue lives and its
// files stay unchanged.
const uint8_t* Issue::end_screen() const {
    return article_file().data() + reader::END_SCREEN_OFFSET;
}

Issue take_apart(std::array<std::vector<uint8_t>, DATA_FILES> files) {
    check_sizes(files);
    check_planes(files[0]);
    check_songs(files[3]);

    Issue issue;
    // From here on the bytes must be read through issue, because files has been moved from.
    issue.files = std::move(files);
    issue.titles = menu_titles(issue.screen_file().data());
    for (int i = 0; i < static_cast<int>(reader::ARTICLE_DIRECTORY.size()); ++i) {
        // The item keeps its title but gets no article, so a position in articles need not equal
        // the item's number in the menu.
        if (i == reader::VOTE_ITEM) continue;
        issue.articles.push_back(article_of(issue.article_file(), i, issue.titles[i]));
        check_cells(issue.articles.back(), issue.files);
    }
    return issue;
}

Issue read_issue(const std::filesystem::path& start, const char* named) {
    const host::IssueFolder found = host::find_issue_folder(start, named, host::running_program());
    Machine machine(start, found.folder);
    std::array<std::vector<uint8_t>, DATA_FILES> files;
    for (int i = 0; i < DATA_FILES; ++i) {
        std::optional<std::vector<uint8_t>> bytes = read_whole(machine.pc(), FILE_NAMES[i]);
        if (!bytes)
            throw ExportError(std::string(FILE_NAMES[i]) + ": not found\n" +
                              host::issue_not_found("issue_export", found));
        files[i] = std::move(*bytes);
    }
    Issue issue = take_apart(std::move(files));
    // take_apart knows only bytes and leaves both paths empty; they are filled in here.
    issue.start = start;
    issue.folder = found.folder;
    return issue;
}

}  // namespace issue_export
