/*
 * Turns an issue into a folder of texts, web pages, pictures, songs and a book, with a manifest of
 * their sizes and hashes. write_export drives the work: it writes the articles' texts and screens
 * first and gathers the pictures they show, then writes those pictures, the end screen and the
 * songs, and after them the web pages and the book. The manifest grows along the way and goes out
 * last. The markup is built as plain strings, and its parts agree through shared class names, file
 * name helpers and LINE_EM. page_markup serves both the web pages and the book, so a change there
 * shows in both.
 */
#include "tools/export/edition.h"

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "host/audio_file.h"
#include "host/new_file.h"
#include "host/screen.h"
#include "platform/cp437.h"
#include "reader/article_layout.h"
#include "reader/glyph_sheet.h"
#include "reader/pictures.h"
#include "tools/export/epub.h"
#include "tools/export/markup.h"
#include "tools/export/screens.h"
#include "tools/export/sha256.h"
#include "tools/export/text.h"
#include "version.h"

namespace issue_export {

// A const pointer at namespace scope has internal linkage by default, so extern is needed to reach
// the one defined elsewhere, and it has to stay outside the unnamed namespace below. write_export
// writes its text out as html/search.js.
extern const char* const SEARCH_JS;

namespace {

constexpr double LINE_EM = 1.25;  // a text row's height, in the edition's font size
constexpr int TEXT_ROWS = 50, TEXT_COLUMNS = 80,
              TEXT_CELLS = TEXT_ROWS * TEXT_COLUMNS;  // the end screen

// Leaves the head element open: each caller adds its title and style sheet link and closes it. The
// charset has to stay UTF-8, as the navigation's dots and the converted code page 437 text are
// written in it.
const char* const HTML_HEAD =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

// The buffer holds exactly the hash sign, six hex digits and the terminating zero.
std::string hex_colour(const std::array<uint8_t, 3>& rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

// WCAG's relative luminance of an sRGB colour.
double luminance(const std::array<uint8_t, 3>& rgb) {
    // Each channel is scaled to 0..1 and made linear before it is weighted; the weights add up to
    // 1, so black gives 0 and white gives 1.
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = rgb[c] / 255.0;
        l += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
}

// The order of the two colours does not matter, as the lighter one goes on top. The result runs
// from 1 for equal colours to 21 for black and white, and the 0.05 keeps the divisor above zero on
// black.
double contrast(const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text colour as the edition shows it: the screen's own where it stands out from its
// background as readable text must (a contrast of 4.5:1), else the nearest mix of it toward
// white (on a dark background) or black that does. The dark blues and greys of the screen are
// hard to read on a page; their hue stays.
std::array<uint8_t, 3> legible(const std::array<uint8_t, 3>& ink,
                               const std::array<uint8_t, 3>& background) {
    constexpr double READABLE = 4.5;
    // The limit of 0.18 makes sure that the last step passes: on a background just at it, white
    // gives 1.05 / 0.23 = 4.57 and black gives 0.23 / 0.05 = 4.6, both above 4.5. Moving the limit
    // far either way would leave some backgrounds with no readable mix.
    const double toward = luminance(background) < 0.18 ? 255 : 0;
    std::array<uint8_t, 3> mixed = ink;
    // Contrast is tested before each step, so an ink that is readable already comes back
    // unchanged. Each mix starts from ink and not from the previous mix, which keeps rounding from
    // adding up. For example (0, 0, 170) on black has a contrast of about 1.6 and stops at step 41
    // as (105, 105, 205), just over 4.5.
    for (int step = 1; step <= 100 && contrast(mixed, background) < READABLE; ++step)
        for (int c = 0; c < 3; ++c)
            mixed[c] = static_cast<uint8_t>(std::lround(ink[c] + (toward - ink[c]) * step / 100.0));
    return mixed;
}

// The callers pass the halves of a cell's attribute with blink masked off, so c is 0..15 for the
// text and 0..7 for the background.
std::array<uint8_t, 3> text_colour(int c) {
    return {host::TEXT_COLOURS[c][0], host::TEXT_COLOURS[c][1], host::TEXT_COLOURS[c][2]};
}

// Pads to at least two digits, so 7 gives 07 and 12 stays 12; a number of three digits is not cut.
std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Both the img elements of page_markup and the files of write_export take their names from here,
// which is what keeps the links whole.
std::string picture_name(bool large, int number) {
    return std::string(large ? "large-" : "small-") + two_digits(number) + ".png";
}

// The page counts from 0 but its file name from 1. The path is relative to the html folder, so
// write_export puts html/ in front while article_html links to it as it is.
std::string screen_name(const Article& a, int page) {
    return "screens/" + a.slug + "-" + two_digits(page + 1) + ".png";
}

std::string minutes(double seconds) {
    // Rounding to whole seconds comes before the split, so 59.6 seconds gives 1:00 and not 0:60.
    const int s = static_cast<int>(std::lround(seconds));
    return std::to_string(s / 60) + ":" + two_digits(s % 60);
}

// The style of the edition and the book: black pages, every text colour of the reader's
// palette that the articles use, and the pictures over the cells they cover.
std::string style_sheet(const Issue& issue) {
    // Colours are gathered from all cells, blank ones too, so every class that page_markup can
    // write has a rule here. The sets also give the rules in a fixed order without duplicates.
    std::set<uint8_t> used;
    for (const Article& a : issue.articles) used.insert(a.colours.begin(), a.colours.end());
    std::ostringstream css;
    // Cells are measured in ch across and LINE_EM down. A small picture is thus 15 columns by 12
    // rows (15em high) and a large one 60 columns by 8 rows (10em). page_markup places pictures
    // with the same LINE_EM, so text and pictures shift together if it changes.
    css << "body { background: #000; color: #ccc; font-family: sans-serif; margin: 1em; }\n"
           "a { color: #8cf; }\n"
           "section.page { margin: 0 0 2em; }\n"
           "section.page h2 { font-size: 1em; color: #ccc; }\n"
           ".screen { position: relative; width: 80ch; font-family: \"DejaVu Sans Mono\", "
           "\"Liberation Mono\", monospace; font-size: 16px; line-height: "
        << LINE_EM
        << "em; }\n"
           ".screen pre { margin: 0; font: inherit; line-height: inherit; }\n"
           ".screen img { position: absolute; }\n"
           "img.small { width: 15ch; height: "
        << 12 * LINE_EM << "em; }\nimg.large { width: 60ch; height: " << 8 * LINE_EM
        << "em; }\n"
           ".text-screen pre { margin: 0; line-height: 1; font-family: \"DejaVu Sans Mono\", "
           "monospace; }\n";
    // The colours are checked against black because that is the body's background. int{k} is
    // needed since a stream would write a uint8_t as a character.
    for (uint8_t k : used)
        css << ".k" << int{k} << " { color: " << hex_colour(legible(reader_colour(k), {0, 0, 0}))
            << "; }\n";
    // The low four bits of an attribute are the text colour and the next three the background. An
    // attribute of 0x9E loses its blink bit and becomes 0x1E, which gives the class a30 with text
    // colour 14 on background 1. end_html masks in the same way, so its class names match these
    // rules.
    std::set<int> attributes;  // of the end screen's cells, blink aside
    for (int cell = 0; cell < TEXT_CELLS; ++cell)
        attributes.insert(issue.end_screen()[2 * cell + 1] & 0x7F);
    for (int a : attributes)
        css << ".a" << a
            << " { color: " << hex_colour(legible(text_colour(a & 15), text_colour(a >> 4)))
            << "; background: " << hex_colour(text_colour(a >> 4)) << "; }\n";
    return css.str();
}

// i is a position in issue.articles and not an Article's index. The first article gets no Previous
// link and the last no Next link; i is unsigned, so i - 1 may be taken only after the test for i >
// 0.
std::string nav_links(const Issue& issue, size_t i) {
    std::string x = "<nav aria-label=\"Articles\"><a href=\"index.html\">Contents</a>";
    if (i > 0)
        x += " · <a href=\"" + issue.articles[i - 1].slug +
             ".html\">Previous: " + escape_html(issue.articles[i - 1].title) + "</a>";
    if (i + 1 < issue.articles.size())
        x += " · <a href=\"" + issue.articles[i + 1].slug +
             ".html\">Next: " + escape_html(issue.articles[i + 1].title) + "</a>";
    return x + "</nav>\n";
}

// All links are relative to the html folder, where this page is written next to edition.css.
std::string article_html(const Issue& issue, size_t i) {
    const Article& a = issue.articles[i];
    std::string x = HTML_HEAD;
    x += "<title>" + escape_html(a.title) +
         "</title>\n<link rel=\"stylesheet\" "
         "href=\"edition.css\">\n</head>\n<body>\n<header>\n" +
         nav_links(issue, i) + "<h1>" + escape_html(a.title) + "</h1>\n</header>\n<main>\n";
    for (int p = 0; p < a.page_count; ++p) {
        x += page_markup(a, p, "pictures/");
        x += "<p><a href=\"" + screen_name(a, p) + "\">Page " + std::to_string(p + 1) +
             " as the reader shows it</a></p>\n";
    }
    return x + "</main>\n</body>\n</html>\n";
}

// The end screen's 50 rows of 80 cells in their text colours.
std::string end_html(const Issue& issue) {
    std::string x = HTML_HEAD;
    x += "<title>The end screen</title>\n<link rel=\"stylesheet\" href=\"edition.css\">\n"
         "</head>\n<body>\n<header><nav aria-label=\"Articles\"><a href=\"index.html\">"
         "Contents</a></nav>\n<h1>The end screen</h1></header>\n<main>\n"
         "<div class=\"text-screen\"><pre>";
    const uint8_t* cells = issue.end_screen();
    for (int r = 0; r < TEXT_ROWS; ++r) {
        // No style equals -1, so the first cell of each row opens a span. That makes the closing
        // tag after the row valid in every case, and no span runs over a line break.
        int open = -1;
        for (int c = 0; c < TEXT_COLUMNS; ++c) {
            const int cell = TEXT_COLUMNS * r + c;
            const uint8_t ch = cells[2 * cell], attr = cells[2 * cell + 1];
            const int style = attr & 0x7F;
            if (style != open) {
                if (open >= 0) x += "</span>";
                x += "<span class=\"a" + std::to_string(style) + "\">";
                open = style;
            }
            // Code 0 is shown as a space, since a zero character may not stand in HTML and
            // dropping it would shift the rest of the row to the left.
            x += escape_html(platform::cp437_to_utf8(ch == 0 ? ' ' : ch));
        }
        x += "</span>\n";
    }
    return x +
           "</pre></div>\n<p><a href=\"screens/end-screen.png\">The end screen as the "
           "magazine shows it</a></p>\n</main>\n</body>\n</html>\n";
}

std::string index_html(const Issue& issue, const std::vector<SongRender>& songs) {
    std::string x = HTML_HEAD;
    x += "<title>Korvane</title>\n<link rel=\"stylesheet\" href=\"edition.css\">\n</head>\n"
         "<body>\n<header><h1>Korvane</h1></header>\n<main>\n"
         "<section aria-labelledby=\"contents\">\n<h2 id=\"contents\">Contents</h2>\n<ol>\n";
    for (int i = 0; i < shell::MENU_ITEMS; ++i) {
        const std::string title = escape_html(issue.titles[i]);
        if (i == shell::MENU_VOTE_ITEM) {
            x += "<li>" + title + " (the vote form, in the magazine itself)</li>\n";
        } else if (i == shell::MENU_EXIT_ITEM) {
            x += "<li><a href=\"end.html\">" + title + "</a> (the end screen)</li>\n";
        } else {
            // Articles are looked up by their index and not by position, because the vote and exit
            // items take up places in the menu but have no Article.
            for (const Article& a : issue.articles)
                if (a.index == i)
                    x += "<li><a href=\"" + a.slug + ".html\">" + title + "</a> (" +
                         std::to_string(a.page_count) + (a.page_count == 1 ? " page" : " pages") +
                         ")</li>\n";
        }
    }
    x += "</ol>\n</section>\n"
         "<section aria-labelledby=\"search-heading\">\n"
         "<h2 id=\"search-heading\">Search</h2>\n"
         "<form id=\"search\" role=\"search\">\n"
         "<label for=\"search-words\">Words to find in the articles</label>\n"
         "<input type=\"search\" id=\"search-words\" name=\"q\">\n"
         "<button type=\"submit\">Search</button>\n</form>\n"
         "<p id=\"search-status\" role=\"status\"></p>\n<ol id=\"search-results\"></ol>\n"
         "</section>\n"
         "<section aria-labelledby=\"music\">\n<h2 id=\"music\">Music</h2>\n<ol>\n";
    for (const SongRender& s : songs) {
        const std::string n = std::to_string(s.number);
        // The name is escaped once here, as it goes into both the text and the aria-label
        // attribute. The number stands in for a missing title on this page; the manifest keeps the
        // title as it is, even when empty.
        const std::string name = escape_html(s.title.empty() ? "Song " + n : s.title);
        x += "<li>F" + n + ": " + name + " (" + minutes(s.seconds()) + ")\n<audio controls " +
             "preload=\"none\" src=\"songs/f" + n + ".flac\" aria-label=\"" + name +
             "\"></audio>\n<a href=\"songs/f" + n + ".mod\">" + name + " as a module</a></li>\n";
    }
    // The index script comes before search.js, so SEARCH_PAGES is set by the time the search runs.
    // Both stand after the form and the result list, whose elements therefore exist already.
    return x +
           "</ol>\n</section>\n</main>\n<script src=\"search-index.js\"></script>\n"
           "<script src=\"search.js\"></script>\n</body>\n</html>\n";
}

// Binary mode keeps the PNG bytes unchanged on platforms that translate line ends. Call this after
// the file has been written: the book then carries the same bytes as the web edition.
std::string read_back(const OutputFolder& out, const std::string& name) {
    std::ifstream in(out.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The result has to be well-formed XML as well as HTML because the book uses it as XHTML, hence
// the quoted attributes and the closed img elements. The page counts from 0, while the ids and
// headings count from 1.
std::string page_markup(const Article& a, int page, const std::string& pictures) {
    const std::string id = "page-" + std::to_string(page + 1);
    std::string x = "<section class=\"page\" id=\"" + id + "\" aria-labelledby=\"" + id +
                    "-heading\">\n<h2 id=\"" + id + "-heading\">Page " + std::to_string(page + 1) +
                    " of " + std::to_string(a.page_count) + "</h2>\n<div class=\"screen\"><pre>";
    const size_t first = static_cast<size_t>(page) * reader::PAGE_CELLS;
    for (int r = 0; r < reader::PAGE_ROWS; ++r) {
        // Blank cells after this glyph are left out. A row without any glyph that shows keeps -1
        // and becomes an empty line, which still takes its height, so the rows below stay in line
        // with the pictures.
        int last = -1;  // the row's last glyph that shows
        for (int c = 0; c < reader::PAGE_COLUMNS; ++c)
            if (reader::glyph_shows(a.chars[first + r * reader::PAGE_COLUMNS + c])) last = c;
        int open = -1;
        for (int c = 0; c <= last; ++c) {
            const size_t cell = first + r * reader::PAGE_COLUMNS + c;
            const uint8_t code = a.chars[cell];
            // Blanks do not change the span, as their colour cannot be seen. Two glyphs of colour
            // 7 with a blank of colour 3 between them share one k7 span. Blanks before the first
            // glyph stand outside any span but are written, to keep the columns.
            if (reader::glyph_shows(code) && a.colours[cell] != open) {
                if (open >= 0) x += "</span>";
                open = a.colours[cell];
                x += "<span class=\"k" + std::to_string(open) + "\">";
            }
            x += escape_html(cell_text(code));
        }
        if (open >= 0) x += "</span>";
        x += "\n";
    }
    x += "</pre>";
    // At most one small and one large picture are placed on a page, the small one first.
    // write_export makes the same two searches to learn which picture files to write, so the two
    // places must be changed together.
    for (const bool large : {false, true}) {
        const auto place =
            reader::find_picture(a.chars.data() + first,
                                 large ? reader::LARGE_PICTURE_CODE : reader::SMALL_PICTURE_CODE);
        if (!place) continue;
        std::ostringstream style;
        // The position is counted in cells from the corner of the screen box: row 4 gives a top of
        // 5em at 1.25em a row.
        style << "left: " << int{place->column} << "ch; top: " << place->row * LINE_EM << "em";
        x += "<img class=\"" + std::string(large ? "large" : "small") + "\" src=\"" + pictures +
             picture_name(large, place->number) + "\" alt=\"" + (large ? "Large" : "Small") +
             " picture " + std::to_string(place->number) + "\" style=\"" + style.str() + "\"/>";
    }
    return x + "</div>\n</section>\n";
}

void write_export(const Issue& issue, OutputFolder& out) {
    using nlohmann::ordered_json;
    // ordered_json keeps keys in the order they are added, so the order of the statements below is
    // the order of the manifest.
    ordered_json manifest;
    manifest["exporter"] = std::string("issue_export (Korvane) ") + korvane::VERSION;
    for (int i = 0; i < DATA_FILES; ++i)
        manifest["data_files"].push_back(
            {{"name", data_file_name(i)},
             {"bytes", issue.files[i].size()},
             {"sha256", sha256({reinterpret_cast<const char*>(issue.files[i].data()),
                                issue.files[i].size()})}});
    // The book's identifier is the hash of the data files' hex hashes joined in file order. It
    // depends on the issue's data alone, so a new exporter version keeps it and a changed data
    // file gives another.
    std::string identifier;
    for (const auto& f : manifest["data_files"]) identifier += f["sha256"].get<std::string>();
    identifier = "urn:sha256:" + sha256(identifier);

    Machine machine(issue.start, issue.folder);
    // The articles: text, the pages as the reader shows them, and the pictures they show.
    std::set<std::pair<bool, int>> pictures;
    for (const Article& a : issue.articles) {
        out.write("text/" + a.slug + ".txt", article_text(a));
        ordered_json entry = {{"item", a.index + 1},
                              {"title", a.title},
                              {"text", "text/" + a.slug + ".txt"},
                              {"html", "html/" + a.slug + ".html"}};
        for (int p = 0; p < a.page_count; ++p) {
            const std::string shot = "html/" + screen_name(a, p);
            out.write_png(shot, page_screen(machine.pc(), issue, a, p));
            entry["pages"].push_back({{"page", p + 1},
                                      {"text", page_text(a, p)},
                                      {"screen", shot},
                                      {"screen_sha256", sha256_of_file(out.path() / shot)}});
            for (const bool large : {false, true})
                if (const auto place = reader::find_picture(
                        a.chars.data() + p * reader::PAGE_CELLS,
                        large ? reader::LARGE_PICTURE_CODE : reader::SMALL_PICTURE_CODE))
                    pictures.insert({large, place->number});
        }
        manifest["articles"].push_back(entry);
    }
    std::vector<BookFile> book_pictures;
    for (const auto& [large, number] : pictures) {
        // The book's name for a picture leaves out html/, because pictures/ is looked for beside
        // the pages in both the web edition and the book.
        const std::string name = "pictures/" + picture_name(large, number);
        out.write_png("html/" + name, picture_image(issue, large, number));
        book_pictures.push_back({name, read_back(out, "html/" + name)});
    }
    out.write_png("html/screens/end-screen.png", end_screen_image(machine.pc(), issue));
    // The text is taken from the machine that end_screen_image has just been given, so this has to
    // follow that call with no other screen drawn in between.
    out.write("text/end-screen.txt", host::text_dump(machine.pc()));
    manifest["end_screen"] = {
        {"text", host::text_dump(machine.pc())},
        {"screen", "html/screens/end-screen.png"},
        {"screen_sha256", sha256_of_file(out.path() / "html/screens/end-screen.png")}};

    // The songs, as the player plays them and as modules.
    std::vector<SongRender> songs;
    for (int s = 1; s <= music::SONG_COUNT; ++s) {
        const std::string audio = "html/songs/f" + std::to_string(s) + ".flac";
        const std::string module = "html/songs/f" + std::to_string(s) + ".mod";
        // FLAC: lossless, and the same bytes for the same render.
        host::AudioFileWriter flac(out.place_for(audio).string(), host::AudioFormat::flac,
                                   platform::AUDIO_RATE, host::OutputFile::when_complete);
        // The sound is written block by block as the song is rendered, so a failed write throws
        // from inside the callback and ends the render.
        SongRender r =
            render_song(issue.start, issue.folder, s, [&](const int16_t* stereo, size_t frames) {
                if (!flac.write(stereo, frames))
                    throw ExportError(host::cannot_write(out.shown(audio), flac.error()));
            });
        // The file has to be closed without error before it is added to out, because the
        // manifest's last part reads the size and hash of every name in out from the disk.
        if (!flac.close()) throw ExportError(host::cannot_write(out.shown(audio), flac.error()));
        out.add(audio);
        out.write(module, {reinterpret_cast<const char*>(r.module.data()), r.module.size()});
        manifest["songs"].push_back({{"key", "F" + std::to_string(s)},
                                     {"title", r.title},
                                     {"seconds", std::round(r.seconds() * 1000) / 1000},
                                     {"frames", r.frames},
                                     {"first_row_frame", r.first_row},
                                     {"comes_back", r.came_back},
                                     {"render_sha256", r.render_sha256},
                                     {"audio", audio},
                                     {"module", module}});
        // The module is on disk by now, and index_html needs just the number, the title and the
        // length.
        r.module.clear();
        songs.push_back(std::move(r));
    }

    // The HTML edition and the book.
    const std::string css = style_sheet(issue);
    out.write("html/edition.css", css);
    for (size_t i = 0; i < issue.articles.size(); ++i)
        out.write("html/" + issue.articles[i].slug + ".html", article_html(issue, i));
    out.write("html/end.html", end_html(issue));
    out.write("html/index.html", index_html(issue, songs));
    // A script that sets SEARCH_PAGES, so that the index loads from file:// as from a server.
    out.write("html/search-index.js",
              "var SEARCH_PAGES = " + search_pages_json(issue.articles) + ";\n");
    out.write("html/search.js", SEARCH_JS);
    // write_epub writes the file itself at the place it is given, so its name is added by hand
    // once it has returned.
    write_epub(issue, identifier, css, book_pictures, out.place_for("issue.epub"), "issue.epub");
    out.add("issue.epub");

    // This has to come after all other output, as a file added later would be missing from the
    // list. The manifest is not in it, since it cannot hold its own hash.
    for (const std::string& name : out.names()) {
        const std::filesystem::path path = out.path() / name;
        manifest["files"].push_back({{"name", name},
                                     {"bytes", std::filesystem::file_size(path)},
                                     {"sha256", sha256_of_file(path)}});
    }
    out.write("manifest.json", manifest.dump(1) + "\n");
}

}  // namespace issue_export
