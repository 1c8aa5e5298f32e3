// One article as its author wrote it: a text file with a title line, pages separated by "@page"
// lines, with colour, symbol and picture markup; laid by hand (each source line one text row of
// 80 cells) or, after "@text", written as paragraphs that the builder wraps, hyphenates and
// breaks into pages itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/article_layout.h"
#include "reader/glyph_sheet.h"

namespace issue {

constexpr size_t MAX_TITLE = 22;
constexpr int DEFAULT_COLOUR = 7;

// The cells a picture covers on its page: 15 x 12 for a small one, 60 x 8 for a large one.
constexpr int SMALL_CELLS_WIDE = reader::SMALL_PICTURE_WIDTH / reader::GLYPH_WIDTH;
constexpr int SMALL_ROWS_HIGH = reader::SMALL_PICTURE_HEIGHT / reader::GLYPH_HEIGHT;
constexpr int LARGE_CELLS_WIDE = reader::LARGE_PICTURE_WIDTH / reader::GLYPH_WIDTH;
constexpr int LARGE_ROWS_HIGH = reader::LARGE_PICTURE_HEIGHT / reader::GLYPH_HEIGHT;

struct Page {
    std::array<uint8_t, reader::PAGE_CELLS> codes;    // glyph code or picture code per cell
    std::array<uint8_t, reader::PAGE_CELLS> colours;  // colour the source gave each cell
    Page() {
        codes.fill(' ');
        colours.fill(DEFAULT_COLOUR);
    }
};

struct ArticleSource {
    std::string title;  // as written; the menu shows it in capitals
    std::vector<Page> pages;
    int filled_pages = 0;  // the pages the source fills; the rest are padding
};

// Glyph code of a plain source character (letters give the capitals at 97..122), or -1 when
// the font has no glyph for it.
int glyph_code_of(char ch);

// A text in the font's repertoire turned into glyph codes; throws BuildError naming
// name:line:column for a character the font lacks (the text starts at first_column).
std::vector<uint8_t> glyph_codes(std::string_view text, const std::string& name, int line,
                                 int first_column);

// Reads an article; name is used in messages ("name:line:column: ..."). With a page count (the
// article's fixed count in the directory) the pages are padded with empty ones up to it, and
// text that does not fit in them is an error saying by how many rows and pages it is over;
// without one the article has the pages it fills, at most 32.
ArticleSource parse_article(std::string_view text, const std::string& name, int page_count = 0);

}  // namespace issue
