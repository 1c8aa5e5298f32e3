// An article's cells as text: every glyph of the reader's font as its nearest Unicode
// character, a blank glyph or a picture's cell as a space.
#pragma once

#include <cstdint>
#include <string>

#include "tools/export/issue_files.h"

namespace issue_export {

// The UTF-8 of a cell's code.
std::string cell_text(uint8_t code);
// Whether the font has ink for the code: a glyph that shows.
bool glyph_shows(uint8_t code);

// Row `row` of page `page`, with the spaces at its end left off.
std::string row_text(const Article& article, int page, int row);
// The page's 25 rows, each with its line feed.
std::string page_text(const Article& article, int page);
// The whole article: its pages one after another, each after the first begun with a form feed
// on a line of its own.
std::string article_text(const Article& article);

}  // namespace issue_export
