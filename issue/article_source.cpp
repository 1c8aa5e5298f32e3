/*
 * Turns the text of one article into a title and pages of glyph codes and colours, and stops with
 * a BuildError at the first rule the text breaks. parse_article cuts the text into lines, checks
 * the title line and feeds the rest to one PageBuilder, which goes through start, add_row for the
 * rows and finish for each page. The current colour, the row count and the pictures met so far
 * live in the builder from row to row. Picture areas are checked in finish, because the cells
 * below a picture are not filled until later rows arrive.
 */
#include "issue/article_source.h"

#include <charconv>
#include <optional>
#include <utility>

#include "issue/build_error.h"
#include "reader/glyph_sheet.h"

namespace issue {
namespace {

// A markup word and the glyph codes it puts on the page, one per cell from left to right.
struct Symbol {
    std::string_view name;
    std::vector<uint8_t> codes;
};

// Codes 65..90 lie where ASCII has its capitals, which is why glyph_code_of must move letters to
// 97..122: a raw 'A' would show as "tl". The table is built on the first call and lives on, so the
// reference stays valid.
const std::vector<Symbol>& symbols() {
    static const std::vector<Symbol> table = {
        {"tl", {65}},
        {"tr", {66}},
        {"bl", {67}},
        {"br", {68}},
        {"h", {69}},
        {"v", {70}},
        {"tee-down", {71}},
        {"tee-up", {72}},
        {"tee-right", {73}},
        {"tee-left", {74}},
        {"cross", {75}},
        {"arrow-down", {76}},
        {"arrow-up", {77}},
        {"arrow-right", {78}},
        {"arrow-left", {79}},
        {"star", {80}},
        {"box", {81}},
        {"ring", {82}},
        {"disc", {83}},
        {"pyramid", {84}},
        {"bar", {85}},
        {"pic", {86, 87}},
        {"ball", {88, 89}},
        {"chevrons-right", {90}},
        {"chevrons-left", {91}},
        {"copyright", {123}},
        {"tm", {124}},
        {"ornament", {125, 126, 127}},
    };
    return table;
}

std::string at(const std::string& name, int line, int column) {
    return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

// Reads the whole of s as a decimal int. The end test refuses "12x", and an empty or overflowing
// text also gives nullopt, so the caller goes on to try the word as other markup.
std::optional<int> number(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::string describe(char ch) {
    // Without the cast a byte above 127 could be negative where char is signed, and the message
    // would give a wrong number.
    const auto u = static_cast<unsigned char>(ch);
    if (u == '\t') return "a tab";
    if (u < 32 || u >= 127) return "the byte " + std::to_string(u);
    return std::string("'") + ch + "'";
}

// row and column are the page cell of the picture's top left corner, counted from 0. line and
// source_column are its place in the text, counted from 1, kept for the messages of finish.
struct PicturePlace {
    bool large;
    int number, row, column, line, source_column;
};

class PageBuilder {
public:
    PageBuilder(const std::string& name) : name_(name) {}

    // Must run before the rows of each page: it drops the last page's cells and pictures and sets
    // the colour back, so a colour does not carry over "@page".
    void start(int first_line) {
        page_ = Page{};
        colour_ = DEFAULT_COLOUR;
        row_ = 0;
        first_line_ = first_line;
        pictures_.clear();
    }

    // Adds one source line as the next page row. Cells and source characters are counted apart,
    // since markup such as "{star}" takes six characters but fills one cell and "{4}" fills none.
    // The colour lasts into the following rows until it is changed.
    void add_row(std::string_view text, int line) {
        if (row_ >= reader::PAGE_ROWS) {
            if (text.find_first_not_of(' ') != std::string_view::npos)
                throw BuildError(at(name_, line, 1) + "a page has at most 25 rows (this page " +
                                 "starts at line " + std::to_string(first_line_) + ")");
            return;  // blank lines past the last row are ignored
        }
        int column = 0;
        // Fills the next cell in the current colour. src is the source column for the message; for
        // markup it is that of the opening brace.
        auto put = [&](uint8_t code, int src) {
            if (column >= reader::PAGE_COLUMNS)
                throw BuildError(at(name_, line, src) + "the row is longer than 80 columns");
            page_.codes[row_ * reader::PAGE_COLUMNS + column] = code;
            page_.colours[row_ * reader::PAGE_COLUMNS + column] = static_cast<uint8_t>(colour_);
            ++column;
        };
        for (size_t i = 0; i < text.size(); ++i) {
            const int src = static_cast<int>(i) + 1;
            const char ch = text[i];
            if (ch != '{') {
                const int code = glyph_code_of(ch);
                if (code < 0)
                    throw BuildError(at(name_, line, src) + describe(ch) +
                                     " is not in the font (letters, digits, space and " +
                                     "! \" # ' ( ) * + , - . / : ; = ? only)");
                put(static_cast<uint8_t>(code), src);
                continue;
            }
            const size_t close = text.find('}', i);
            if (close == std::string_view::npos)
                throw BuildError(at(name_, line, src) + "'{' without a closing '}'");
            const std::string_view word = text.substr(i + 1, close - i - 1);
            // The loop's ++i then steps past the closing brace.
            i = close;
            if (auto n = number(word)) {
                if (*n > 15)
                    throw BuildError(at(name_, line, src) + "colour {" + std::string(word) +
                                     "} is not 0..15");
                colour_ = *n;
                continue;
            }
            if (word.starts_with("small ") || word.starts_with("large ")) {
                const bool large = word[0] == 'l';
                const auto n = number(word.substr(6));
                if (!n || *n > 15)
                    throw BuildError(at(name_, line, src) + "picture {" + std::string(word) +
                                     "}: the number must be 0..15");
                // Noted before put, which moves column on: the picture's own cell is the one about
                // to be filled.
                pictures_.push_back({large, *n, row_, column, line, src});
                put(static_cast<uint8_t>(
                        (large ? reader::LARGE_PICTURE_CODE : reader::SMALL_PICTURE_CODE) + *n),
                    src);
                continue;
            }
            bool found = false;
            for (const Symbol& s : symbols()) {
                if (s.name != word) continue;
                // A symbol of two or three codes needs that many free cells; "{pic}" at column 79
                // fails on its second code.
                for (uint8_t code : s.codes) put(code, src);
                found = true;
                break;
            }
            if (!found)
                throw BuildError(at(name_, line, src) + "unknown markup {" + std::string(word) +
                                 "}");
        }
        ++row_;
    }

    // Checks the pictures against the finished page and returns a copy of it, so start can clear
    // the builder for the next one.
    Page finish() {
        bool seen[2] = {false, false};
        for (const PicturePlace& p : pictures_) {
            const std::string where = at(name_, p.line, p.source_column) + "picture {" +
                                      (p.large ? "large " : "small ") + std::to_string(p.number) +
                                      "}: ";
            // A small picture in row 13 covers rows 13..24 and so just ends on the last row.
            if (p.row >= reader::PICTURE_SCAN_ROWS)
                throw BuildError(where + "pictures can stand only in rows 0..13 of a page");
            if (seen[p.large])
                throw BuildError(where + "a page holds at most one " +
                                 (p.large ? "large" : "small") + " picture");
            seen[p.large] = true;
            const int wide = p.large ? LARGE_CELLS_WIDE : SMALL_CELLS_WIDE;
            const int high = p.large ? LARGE_ROWS_HIGH : SMALL_ROWS_HIGH;
            if (p.column + wide > reader::PAGE_COLUMNS)
                throw BuildError(where + "it would run past the right edge (column at most " +
                                 std::to_string(reader::PAGE_COLUMNS - wide) + ", counted from 0)");
            // The picture's code stands in its top left cell, and the rest of its area must hold
            // spaces. Rows past the page's end are not looked at.
            for (int r = p.row; r < p.row + high && r < reader::PAGE_ROWS; ++r) {
                for (int c = p.column; c < p.column + wide; ++c) {
                    const uint8_t code = page_.codes[r * reader::PAGE_COLUMNS + c];
                    // The code of the page's other picture may stand inside this area; it is no
                    // text.
                    const bool other_picture =
                        code >= reader::SMALL_PICTURE_CODE && (r != p.row || c != p.column);
                    if (code == ' ' || (r == p.row && c == p.column) || other_picture) continue;
                    throw BuildError(where + "its area must be spaces, but row " +
                                     std::to_string(r) + " column " + std::to_string(c) +
                                     " (counted from 0) holds text");
                }
            }
        }
        return page_;
    }

private:
    // A reference, so the name must outlive the builder.
    const std::string& name_;
    Page page_;
    int colour_ = DEFAULT_COLOUR;
    int row_ = 0;
    int first_line_ = 0;
    std::vector<PicturePlace> pictures_;
};

}  // namespace

// Both cases of a letter give one code: 'Q' and 'q' are both 113. Digits and the marks listed keep
// their ASCII codes.
int glyph_code_of(char ch) {
    if (ch >= 'a' && ch <= 'z') return ch;
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
    if (ch >= '0' && ch <= '9') return ch;
    switch (ch) {
        case ' ':
        case '!':
        case '"':
        case '#':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case ';':
        case '=':
        case '?': return ch;
        default: return -1;
    }
}

std::vector<uint8_t> glyph_codes(std::string_view text, const std::string& name, int line,
                                 int first_column) {
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        const int code = glyph_code_of(text[i]);
        if (code < 0)
            throw BuildError(at(name, line, first_column + static_cast<int>(i)) +
                             describe(text[i]) + " is not in the font");
        codes.push_back(static_cast<uint8_t>(code));
    }
    return codes;
}

bool is_blank_code(uint8_t code) {
    // Codes from 128 up are answered here and never reach glyph_ink.
    if (code >= 128) return true;
    for (int y = 0; y < reader::GLYPH_HEIGHT; ++y)
        for (int x = 0; x < reader::GLYPH_WIDTH; ++x)
            if (reader::glyph_ink(code, x, y)) return false;
    return true;
}

ArticleSource parse_article(std::string_view text, const std::string& name) {
    std::vector<std::string_view> lines;
    // The lines are views into text. A newline at the very end adds no empty line, since start has
    // then reached the size; a '\r' before the newline is dropped.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    if (lines.empty() || !lines[0].starts_with("@title "))
        throw BuildError(at(name, 1, 1) + "the first line must be \"@title TEXT\"");
    ArticleSource article;
    // The title starts after the 7 characters of "@title ", hence column 8 in the messages. Spaces
    // at its end are cut before the length is tested.
    article.title = std::string(lines[0].substr(7));
    while (!article.title.empty() && article.title.back() == ' ') article.title.pop_back();
    if (article.title.empty() || article.title.size() > MAX_TITLE)
        throw BuildError(at(name, 1, 8) + "the title must have 1..22 characters");
    // Called for its check alone: it throws when the font lacks a character of the title.
    glyph_codes(article.title, name, 1, 8);

    PageBuilder builder(name);
    builder.start(2);
    for (size_t i = 1; i < lines.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        std::string_view row = lines[i];
        // Spaces may follow "@page", but "@page 2" is taken as a row and fails there, as the font
        // has no '@'.
        if (row == "@page" ||
            (row.starts_with("@page") && row.find_first_not_of(' ', 5) == std::string_view::npos)) {
            article.pages.push_back(builder.finish());
            // The separator has just closed a page and another must follow it, so the one after
            // page 32 is refused while 32 pages with 31 separators pass.
            if (article.pages.size() >= reader::MAX_PAGES)
                throw BuildError(at(name, line, 1) + "an article has at most 32 pages");
            builder.start(line + 1);
            continue;
        }
        if (i + 1 == lines.size() && row.empty()) break;  // the file's final newline
        builder.add_row(row, line);
    }
    // The last page has no separator after it. An article with nothing but a title gets one blank
    // page here.
    article.pages.push_back(builder.finish());
    return article;
}

}  // namespace issue
