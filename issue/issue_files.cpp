/*
 * Builds an issue in memory from the source folders, then writes it out as data files, preview
 * pictures and icons. build_issue runs the whole path: it notes files whose names do not fit,
 * parses or stands in for the articles, packs them at the offsets of the article directory, and
 * adds the end screen, the pictures, the menu, the bar and the songs. The result is one
 * BuiltIssue, which write_issue, write_preview and render_page read without changing. Errors that
 * stop a build are thrown as BuildError, while matters an author may ignore gather in the
 * warnings. The packed sizes and offsets come from fixed tables, so a piece that outgrows its room
 * is refused and never moves its neighbours.
 */
#include "issue/issue_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "display/palettes.h"
#include "issue/build_error.h"
#include "issue/music/songs.h"
#include "issue/pack.h"
#include "issue/pictures.h"
#include "music/import.h"
#include "music/song_file.h"
#include "reader/article_directory.h"
#include "reader/bar_layout.h"
#include "reader/glyph_sheet.h"
#include "shell/intro_screen.h"

namespace issue {
namespace {

// Titles of the items while an article is still unwritten.
constexpr const char* STAND_IN_TITLES[ARTICLE_COUNT] = {"Editorial",
                                                        "A history of diskmags",
                                                        "Tracker music 101",
                                                        "How to use Korvane",
                                                        "Inside the player",
                                                        "The sound card",
                                                        "Credits",
                                                        "Make your own issue",
                                                        "The file formats",
                                                        "Vote",
                                                        "The seven songs",
                                                        "Charts of last issue",
                                                        "Pixels and palettes",
                                                        "Greetings",
                                                        "Coding corner: packing",
                                                        "A night at a demo party",
                                                        "Letters"};

// Binary mode keeps the bytes as they are on disk, which matters because song_file reads modules
// through this function as well as text.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError(path.string() + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    write_file(path, bytes.data(), bytes.size());
}

ArticleSource stand_in_article(int index) {
    ArticleSource a;
    a.title = STAND_IN_TITLES[index];
    // The message has 33 characters, so starting at column 23 of 80 leaves 23 blank columns before
    // it and 24 after it, on row 12.
    for (int p = 0; p < reader::ARTICLE_DIRECTORY[index].page_count; ++p) {
        Page page;
        const std::string line = "THIS PAGE IS STILL BEING WRITTEN.";
        for (size_t i = 0; i < line.size(); ++i)
            page.codes[12 * reader::PAGE_COLUMNS + 23 + i] =
                static_cast<uint8_t>(glyph_code_of(line[i]));
        a.pages.push_back(page);
    }
    a.filled_pages = static_cast<int>(a.pages.size());
    return a;
}

void blit(Indexed& dst, const Indexed& src, int x0, int y0) {
    // the way the reader copies a picture: lines run on past the right edge
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const size_t at = static_cast<size_t>(y0 + y) * dst.width + x0 + x;
            if (at < dst.pixels.size())
                dst.pixels[at] = src.pixels[static_cast<size_t>(y) * src.width + x];
        }
}

}  // namespace

// Works in three passes: copy the characters, find the colour to start with, then fill the colours
// while carrying the last visible one along. Long runs of one colour are what the packing in
// pack_article gains from.
Planes article_planes(const ArticleSource& article) {
    // Starting from zeros gives code 0 to the cells of the pages that the article does not have.
    Planes planes{std::vector<uint8_t>(reader::PLANE_BYTES, 0),
                  std::vector<uint8_t>(reader::PLANE_BYTES, 0)};
    for (size_t p = 0; p < article.pages.size() && p < reader::MAX_PAGES; ++p)
        for (int i = 0; i < reader::PAGE_CELLS; ++i)
            planes.chars[p * reader::PAGE_CELLS + i] = article.pages[p].codes[i];
    // Colours: a blank cell keeps the colour in force, so runs break only between visible
    // characters of different colours. Cells before the first visible one take its colour.
    int colour = -1;
    // Stops at the first visible cell of the article, on whichever page it is. For cells blank, A
    // in colour 4, blank, B in colour 7, the search gives 4 and the plane becomes 4 4 4 7.
    for (size_t p = 0; p < article.pages.size() && colour < 0; ++p)
        for (int i = 0; i < reader::PAGE_CELLS && colour < 0; ++i)
            if (reader::glyph_shows(article.pages[p].codes[i]))
                colour = article.pages[p].colours[i];
    // Reached when the article shows no character at all; the whole colour plane then has this one
    // value.
    if (colour < 0) colour = DEFAULT_COLOUR;
    // Runs over all the pages of the plane, not just those of the article, and colour is not reset
    // between pages. The unused pages at the end therefore repeat the last visible colour and add
    // no new run.
    for (size_t p = 0; p < reader::MAX_PAGES; ++p)
        for (int i = 0; i < reader::PAGE_CELLS; ++i) {
            // The page test must come first, because there is no article.pages[p] to read for the
            // blank pages at the end.
            if (p < article.pages.size() && reader::glyph_shows(article.pages[p].codes[i]))
                colour = article.pages[p].colours[i];
            planes.colours[p * reader::PAGE_CELLS + i] = static_cast<uint8_t>(colour);
        }
    return planes;
}

// Packs the two planes separately, since each has its own budget in the directory entry. The
// result has the same length for a given index whatever the text is: the sum of the two budgets.
std::vector<uint8_t> pack_article(int index, const ArticleSource& article,
                                  const std::string& name) {
    const reader::ArticleEntry& entry = reader::ARTICLE_DIRECTORY[index];
    // The directory is a fixed table, so an article with fewer or more pages than its entry is
    // refused here and not cut or padded.
    if (static_cast<int>(article.pages.size()) != entry.page_count)
        throw BuildError(name + ": article " + std::to_string(index) + " must have " +
                         std::to_string(entry.page_count) + " pages, it has " +
                         std::to_string(article.pages.size()));
    const Planes planes = article_planes(article);
    std::vector<uint8_t> out;
    const std::pair<const std::vector<uint8_t>*, uint16_t> parts[2] = {
        {&planes.chars, entry.packed_char_bytes}, {&planes.colours, entry.packed_colour_bytes}};
    for (int k = 0; k < 2; ++k) {
        std::vector<uint8_t> packed = pack_plane(*parts[k].first);
        // This test also keeps the subtraction in the message from wrapping, as both sizes are
        // unsigned.
        if (packed.size() > parts[k].second)
            throw BuildError(name + ": article " + std::to_string(index) + ": the packed " +
                             (k == 0 ? "character" : "colour") + " plane is " +
                             std::to_string(packed.size() - parts[k].second) + " bytes over its " +
                             std::to_string(parts[k].second) + " bytes (" +
                             std::to_string(packed.size()) + " packed)");
        // After the test above this can only lengthen the plane. The padding puts the colour plane
        // exactly packed_char_bytes after the start of the article, however well the characters
        // packed.
        packed.resize(parts[k].second, 0);  // the reader stops at 64000 bytes; the rest is unread
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

// Matches the number with its leading zero and the dash, so index 3 looks for names that begin
// with "03-" and end in ".txt" in small letters. article_rule accepts the same form, and the two
// must change together.
std::filesystem::path find_article_file(const std::filesystem::path& folder, int index) {
    if (folder.empty() || !std::filesystem::is_directory(folder)) return {};
    const std::string prefix = (index < 10 ? "0" : "") + std::to_string(index) + "-";
    std::set<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string file = e.path().filename().string();
        if (file.starts_with(prefix) && file.ends_with(".txt")) found.insert(e.path());
    }
    // Two files for one number are an error, because a silent choice would hide one of the
    // author's texts.
    if (found.size() > 1)
        throw BuildError(folder.string() + ": more than one file for article " +
                         std::to_string(index));
    return found.empty() ? std::filesystem::path{} : *found.begin();
}

namespace {

// Why a file of a source folder is not taken, and the name that it would be taken under when
// there is one; "" for a file that is taken.
using NameRule = std::string (*)(const std::string& name);

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string lower(std::string s) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for letters outside ASCII.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The name without its extension ext (".txt"), which it ends in written in any case; false
// when it does not.
bool stem_of(const std::string& name, const std::string& ext, std::string& stem) {
    // ext must be given in small letters, since only the end of the name is lowered before
    // comparing. The size test refuses a bare ".txt" and keeps the subtraction from wrapping.
    if (name.size() <= ext.size() || lower(name.substr(name.size() - ext.size())) != ext)
        return false;
    stem = name.substr(0, name.size() - ext.size());
    return true;
}

// The digits at the start of text (at most three of them count as a number), and the rest.
bool leading_number(const std::string& text, int& number, std::string& rest) {
    // When the text is all digits the search gives npos, which the minimum turns into the length
    // of the text.
    const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    // The limit of three digits keeps std::stoi within the range of an int: "007" gives 7, while
    // "1234" is refused.
    if (digits == 0 || digits > 3) return false;
    number = std::stoi(text.substr(0, digits));
    rest = text.substr(digits);
    return true;
}

// Names the first reason that applies, from a name of the wrong form to one that only needs a new
// spelling.
std::string article_rule(const std::string& name) {
    std::string stem, rest;
    int n = 0;
    if (!stem_of(name, ".txt", stem) || !leading_number(stem, n, rest))
        return "it is no article (NN-slug.txt, NN 00..16 but 09)";
    // Asks whether find_article_file could match the name as it stands: two digits, a dash and a
    // small ".txt".
    const bool taken = name.size() > 2 && std::isdigit(static_cast<unsigned char>(name[0])) &&
                       std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '-' &&
                       name.ends_with(".txt");
    if (taken && n <= 16 && n != reader::VOTE_ITEM) return "";
    // Comes after the number is read, so that 9-x.txt and 09-x.txt both get the reason about the
    // vote form and no proposal of a new name.
    if (n == reader::VOTE_ITEM)
        return "09 is the vote form's item (articles are 00..08 and 10..16)";
    if (n > 16) return "articles are 00..16 but 09";
    // Drops one separator, as the proposed name brings its own dash: "3_music.TXT" leads to
    // "03-music.txt", and "5.txt" with nothing left leads to "05-article.txt".
    if (!rest.empty() && std::strchr("-_ ", rest[0])) rest.erase(0, 1);
    return "it would be taken as " + two_digits(n) + "-" + (rest.empty() ? "article" : rest) +
           ".txt";
}

// Reduces the name to a kind and a number, builds the exact name from them and compares.
// "Small_07.PNG" gives small and 7, so the note proposes small-7.png.
std::string picture_rule(const std::string& name) {
    std::string stem, rest;
    int n = 0;
    const char* const refused = "it is no picture (small-N.png or large-N.png, N 0..15)";
    if (!stem_of(name, ".png", stem)) return refused;
    const std::string kind = lower(stem.substr(0, 5));
    if (kind != "small" && kind != "large") return refused;
    std::string number = stem.substr(5);
    if (!number.empty() && std::strchr("-_ ", number[0])) number.erase(0, 1);
    // Stopping one short of the end keeps the last zero, so "000" becomes "0" and not an empty
    // text. For an empty number the size minus one wraps to npos, the erase removes nothing, and
    // leading_number refuses it on the next line.
    number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));  // leading zeros
    if (!leading_number(number, n, rest) || !rest.empty()) return refused;
    if (n > 15) return "pictures are numbered 0..15";
    const std::string wanted = kind + "-" + std::to_string(n) + ".png";
    return name == wanted ? "" : "it would be taken as " + wanted;
}

std::string song_rule(const std::string& name) {
    std::string stem, rest;
    int n = 0;
    if (!stem_of(name, ".mod", stem)) return "it is no song (fN.mod, N 1..7)";
    // Takes the text from the first digit on, whatever stands before it: "song03.mod" gives "03",
    // then 3, and the proposal f3.mod. Without a digit the minimum yields an empty text, which is
    // refused below.
    std::string number = stem.substr(std::min(stem.find_first_of("0123456789"), stem.size()));
    number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
    if (!leading_number(number, n, rest) || !rest.empty()) return "it is no song (fN.mod, N 1..7)";
    if (n < 1 || n > music::SONG_COUNT) return "songs are f1.mod .. f7.mod";
    const std::string wanted = "f" + std::to_string(n) + ".mod";
    return name == wanted ? "" : "it would be taken as " + wanted;
}

std::string screen_rule(const std::string& name) {
    if (name == "end.txt") return "";
    return lower(name) == "end.txt" ? "it would be taken as end.txt"
                                    : "the screens folder holds end.txt only";
}

// Asks the rule about every plain file in the folder and adds a note for each refusal. Subfolders
// and names that begin with a dot are passed over.
void note_files_not_taken(const std::filesystem::path& folder, NameRule rule,
                          std::vector<std::string>& notes) {
    // An empty path stands for a folder option that was not given, which is no reason for a note.
    if (folder.empty()) return;
    std::error_code ec;
    std::set<std::filesystem::path> files;  // in name order, for the same notes every time
    // With the error code a folder that cannot be opened yields no entries here instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && !e.path().filename().string().starts_with("."))
            files.insert(e.path());
    for (const std::filesystem::path& f : files) {
        const std::string why = rule(f.filename().string());
        if (!why.empty()) notes.push_back(f.string() + " is not taken: " + why);
    }
}

}  // namespace

// The articles come first because the use of the pictures and the menu titles are read from them.
// Nothing is written to disk here, so a BuildError thrown at any step leaves the output folder
// untouched.
BuiltIssue build_issue(const IssueSources& sources) {
    BuiltIssue issue;
    note_files_not_taken(sources.articles, article_rule, issue.warnings);
    note_files_not_taken(sources.pictures, picture_rule, issue.warnings);
    note_files_not_taken(sources.screens, screen_rule, issue.warnings);
    note_files_not_taken(sources.songs, song_rule, issue.warnings);
    // The file gets its full size at once, since the articles and the end screen are copied to
    // fixed offsets inside it; bytes that no piece covers stay zero.
    issue.kor001.assign(reader::ARTICLE_FILE_BYTES, 0);
    std::set<int> small_used, large_used;
    int picture_pages = 0;
    for (int index = 0; index < ARTICLE_COUNT; ++index) {
        // The entry of the vote item stays an empty ArticleSource, and write_preview skips it in
        // the same way.
        if (index == reader::VOTE_ITEM) continue;
        const std::filesystem::path file = find_article_file(sources.articles, index);
        std::string name = file.string();
        if (file.empty()) {
            issue.warnings.push_back("article " + std::to_string(index) +
                                     " has no source file yet; a stand-in is used");
            issue.articles[index] = stand_in_article(index);
            // Gives pack_article something to call the article by in an error, as there is no
            // path.
            name = "(stand-in for article " + std::to_string(index) + ")";
        } else {
            const int pages = reader::ARTICLE_DIRECTORY[index].page_count;
            issue.articles[index] = parse_article(read_text(file), name, pages);
            // With 7 pages in the directory and text on 5 of them, empty is 2 and the note says
            // so; the build goes on.
            const int empty = pages - issue.articles[index].filled_pages;
            if (empty > 0)
                issue.warnings.push_back(name + ": article " + std::to_string(index) + " fills " +
                                         std::to_string(pages - empty) + " of its " +
                                         std::to_string(pages) + " pages; the last " +
                                         std::to_string(empty) + " stay empty");
        }
        const std::vector<uint8_t> packed = pack_article(index, issue.articles[index], name);
        std::copy(packed.begin(), packed.end(),
                  issue.kor001.begin() + reader::ARTICLE_DIRECTORY[index].file_offset);
        // Gathers which picture numbers the articles ask for. Only the first PICTURE_SCAN_ROWS
        // rows count, the same rows in which render_page looks for pictures.
        for (const Page& page : issue.articles[index].pages) {
            bool any = false;
            for (int i = 0; i < reader::PICTURE_SCAN_ROWS * reader::PAGE_COLUMNS; ++i) {
                const uint8_t code = page.codes[i];
                // The low four bits are the picture number as long as the first code is a multiple
                // of 16. render_page gets the number by subtracting the first code, so the two
                // agree under that condition.
                if (code >= reader::SMALL_PICTURE_CODE && code < reader::SMALL_PICTURE_CODE + 16)
                    small_used.insert(code & 15);
                if (code >= reader::LARGE_PICTURE_CODE && code < reader::LARGE_PICTURE_CODE + 16)
                    large_used.insert(code & 15);
                any = any || (code >= reader::SMALL_PICTURE_CODE &&
                              code < reader::LARGE_PICTURE_CODE + 16);
            }
            // Adds one for a page with any picture code, however many it has.
            picture_pages += any;
        }
    }
    for (int n = 0; n < 16; ++n) {
        if (!small_used.count(n))
            issue.warnings.push_back("small picture " + std::to_string(n) +
                                     " is not used by any article");
        if (!large_used.count(n))
            issue.warnings.push_back("large picture " + std::to_string(n) +
                                     " is not used by any article");
    }
    if (picture_pages < 24)
        issue.warnings.push_back("only " + std::to_string(picture_pages) + " pages show pictures");

    const std::filesystem::path end_file = sources.screens / "end.txt";
    shell::TextScreen end{};
    // The converter reports bad art with std::invalid_argument, which build in main.cpp does not
    // catch. Turning it into a BuildError gets it reported, with the path of the file in front.
    try {
        end = shell::text_screen_from_art(read_text(end_file));
    } catch (const std::invalid_argument& e) {
        throw BuildError(end_file.string() + ": " + e.what());
    }
    std::copy(end.begin(), end.end(), issue.kor001.begin() + reader::END_SCREEN_OFFSET);

    // The pixels are appended in order of number with nothing between them, small pictures to
    // kor003 and large ones to kor002. The order of this loop is therefore the order in the files.
    for (int n = 0; n < reader::PICTURES_PER_FILE; ++n) {
        issue.small_pictures[n] = quantise(picture_art(false, n, sources.pictures),
                                           display::READER_PALETTE, page_entries());
        issue.large_pictures[n] = quantise(picture_art(true, n, sources.pictures),
                                           display::READER_PALETTE, page_entries());
        const auto& s = issue.small_pictures[n].pixels;
        const auto& l = issue.large_pictures[n].pixels;
        issue.kor003.insert(issue.kor003.end(), s.begin(), s.end());
        issue.kor002.insert(issue.kor002.end(), l.begin(), l.end());
    }

    // The vote and exit items are tested first, so articles is not indexed for them.
    for (int i = 0; i < shell::MENU_ITEMS; ++i)
        issue.titles[i] = i == shell::MENU_VOTE_ITEM   ? "Vote"
                          : i == shell::MENU_EXIT_ITEM ? "Exit"
                                                       : issue.articles[i].title;
    issue.menu = paint_menu_screen(issue.titles);
    issue.bar = paint_reader_bar();
    // The screen file holds the pixels of the menu followed directly by those of the bar.
    issue.kor005 = issue.menu.pixels;
    issue.kor005.insert(issue.kor005.end(), issue.bar.pixels.begin(), issue.bar.pixels.end());

    issue.kor004 = song_file(sources.songs, issue.warnings);
    return issue;
}

// Starts from the complete composed file and overwrites the songs that have a module, so the other
// songs keep their bytes and every song keeps its offset.
std::vector<uint8_t> song_file(const std::filesystem::path& song_folder,
                               std::vector<std::string>& notes) {
    std::vector<uint8_t> file = songs::compose_song_file();
    for (int song = 0; song < music::SONG_COUNT; ++song) {
        const auto path = song_folder / ("f" + std::to_string(song + 1) + ".mod");
        // The test for an empty folder is needed because an empty path joined with "f1.mod" would
        // name a file in the current directory.
        if (song_folder.empty() || !std::filesystem::exists(path)) continue;
        const std::string text = read_text(path);
        const uint32_t start = music::SONG_OFFSETS[song];
        const bool last = song + 1 == music::SONG_COUNT;
        // The room is the distance to the next song's offset. The last song has no neighbour, so
        // SIZE_MAX lets it be of any length.
        const size_t room = last ? SIZE_MAX : music::SONG_OFFSETS[song + 1] - start;
        music::ImportResult imported;
        try {
            imported = music::import_module(std::vector<uint8_t>(text.begin(), text.end()), room);
        } catch (const music::ImportError& e) {
            throw BuildError(path.string() + ": " + e.what());
        }
        for (const std::string& note : imported.notes) notes.push_back(path.string() + ": " + note);
        // Checks the size again after the import, because a longer module would overwrite the
        // start of the next song.
        if (imported.module.size() > room)
            throw BuildError(path.string() + ": song F" + std::to_string(song + 1) + " is " +
                             std::to_string(imported.module.size() - room) +
                             " bytes over its room of " + std::to_string(room) + " bytes");
        // the song's room is cleared of the composed song, then the module goes in
        if (last) {
            // Nothing follows the last song, so the file is cut or extended to end with the module
            // and no tail of the composed song remains.
            file.resize(start + imported.module.size());
        } else {
            // The maximum lets the file grow to cover the room but never shrink, which would lose
            // later songs. With a room of 5000 bytes and a module of 3000, the fill leaves 2000
            // zeros after the module.
            file.resize(std::max(file.size(), size_t{start} + room));
            std::fill(file.begin() + start, file.begin() + start + room, 0);
        }
        std::copy(imported.module.begin(), imported.module.end(), file.begin() + start);
    }
    return file;
}

void write_issue(const BuiltIssue& issue, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    write_bytes(folder / reader::ARTICLE_FILE, issue.kor001);
    write_bytes(folder / reader::LARGE_PICTURE_FILE, issue.kor002);
    write_bytes(folder / reader::SMALL_PICTURE_FILE, issue.kor003);
    if (!issue.kor004.empty()) write_bytes(folder / music::SONG_FILE, issue.kor004);
    write_bytes(folder / shell::SCREEN_FILE, issue.kor005);
}

void write_icons(const std::filesystem::path& folder) {
    for (const int size : {32, 64, 128, 256}) {
        const std::string px = std::to_string(size);
        const std::filesystem::path apps = folder / (px + "x" + px) / "apps";
        std::filesystem::create_directories(apps);
        write_png(apps / "korvane.png", paint_icon(size));
    }
}

// Draws in two passes, the glyphs and then the pictures over them. It reads the planes and not the
// pages themselves, so the colours are those that get packed.
Indexed render_page(const BuiltIssue& issue, int article, int page) {
    Indexed img{640, 400, std::vector<uint8_t>(640 * 400, 0)};
    const Planes planes = article_planes(issue.articles[article]);
    // Pages count from 0 and lie one after another in the plane: with 2000 cells a page, page 2
    // begins at 4000.
    const size_t base = static_cast<size_t>(page) * reader::PAGE_CELLS;
    for (int r = 0; r < reader::PAGE_ROWS; ++r)
        for (int c = 0; c < reader::PAGE_COLUMNS; ++c) {
            uint8_t code = planes.chars[base + r * reader::PAGE_COLUMNS + c];
            // Changes only the local copy for the glyph pass; the picture pass below reads the
            // codes from the plane again.
            if (code >= 128) code = 0;
            const uint8_t colour = planes.colours[base + r * reader::PAGE_COLUMNS + c];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x)
                    if (reader::glyph_ink(code, x, y))
                        img.pixels[(16 * r + y) * 640 + 8 * c + x] = colour;
        }
    // Small comes before large, so a large picture covers a small one where they overlap.
    for (const bool large : {false, true}) {
        const uint8_t first = large ? reader::LARGE_PICTURE_CODE : reader::SMALL_PICTURE_CODE;
        for (int i = 0; i < reader::PICTURE_SCAN_ROWS * reader::PAGE_COLUMNS; ++i) {
            const uint8_t code = planes.chars[base + i];
            if (code < first || code >= first + 16) continue;
            // The cell with the code is the top left corner: cell 165 is column 5 of row 2, so the
            // picture starts at x 40, y 32. The break after it means that one picture of each size
            // is drawn per page, the first in reading order.
            blit(img,
                 large ? issue.large_pictures[code - first] : issue.small_pictures[code - first],
                 8 * (i % reader::PAGE_COLUMNS), 16 * (i / reader::PAGE_COLUMNS));
            break;
        }
    }
    return img;
}

void write_preview(const BuiltIssue& issue, const std::filesystem::path& folder,
                   PreviewCache& written) {
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& file, const Indexed& image, const display::Palette& p) {
        std::vector<uint8_t>& last = written[file];
        // Comparing pixels alone is enough because each file name is written with the same palette
        // in every build. The file must also still exist, so a deleted picture comes back even
        // when nothing changed.
        if (last == image.pixels && std::filesystem::exists(folder / file)) return;
        // If write_png throws, the empty entry matches no picture and the next build tries this
        // file again.
        last.clear();  // until it is written
        write_png(folder / file, show(image, p));
        last = image.pixels;
    };
    for (int n = 0; n < reader::PICTURES_PER_FILE; ++n) {
        write("small-" + std::to_string(n) + ".png", issue.small_pictures[n],
              display::READER_PALETTE);
        write("large-" + std::to_string(n) + ".png", issue.large_pictures[n],
              display::READER_PALETTE);
    }
    // Works on a copy, since the highlight belongs to this picture only; the pixels of the menu
    // stay as they are in kor005.
    display::Palette menu = display::MENU_PALETTE;
    for (int k = 0; k < 3; ++k)  // item 0 highlighted, as the menu first shows it
        menu[3 * shell::FIRST_ITEM_COLOUR + k] = shell::HIGHLIGHT_RGB[k];
    write("menu.png", issue.menu, menu);
    // The bar as on page 3 of 7, the previous button selected.
    display::Palette bar = display::READER_PALETTE;
    // Markers 0 to 2 take the colour of the current marker and 3 to 6 the plain one. A palette has
    // three values per entry, hence the factor 3.
    for (int m = 0; m < 7; ++m) {
        const uint8_t marker = m <= 2 ? reader::CURRENT_MARKER_ENTRY : reader::MARKER_ENTRY;
        for (int k = 0; k < 3; ++k) bar[3 * (reader::FIRST_MARKER + m) + k] = bar[3 * marker + k];
    }
    for (int k = 0; k < 3; ++k)
        bar[3 * reader::FIRST_HIGHLIGHT_ENTRY + k] = reader::BUTTON_HIGHLIGHT_RGB[k];
    write("bar.png", issue.bar, bar);
    for (int a = 0; a < ARTICLE_COUNT; ++a) {
        if (a == reader::VOTE_ITEM) continue;
        for (size_t p = 0; p < issue.articles[a].pages.size(); ++p) {
            char file[64];
            // Both numbers count from 0, so the first page of article 3 is article-03-page-00.png.
            std::snprintf(file, sizeof file, "article-%02d-page-%02zu.png", a, p);
            write(file, render_page(issue, a, static_cast<int>(p)), display::READER_PALETTE);
        }
    }
}

}  // namespace issue
