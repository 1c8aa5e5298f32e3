// An article's cells as text: every glyph of the reader's font as its nearest Unicode
// character, a blank glyph or a picture's cell as a space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/export/articles.h"

namespace issue_export {

// The UTF-8 of a cell's code.
std::string cell_text(uint8_t code);

// Row `row` of page `page`, with the spaces at its end left off.
std::string row_text(const Article& article, int page, int row);
// The page's 25 rows, each with its line feed.
std::string page_text(const Article& article, int page);
// The whole article: its pages one after another, each after the first begun with a form feed
// on a line of its own.
std::string article_text(const Article& article);

// Every page's text for the searches, as a JSON array of {article, page, title, href, text}:
// article the menu's number (from 1) and page the page's (from 1), as the magazine's links
// count them; href the page in the HTML edition; text the page's rows that hold something.
std::string search_pages_json(const std::vector<Article>& articles);

}  // namespace issue_export
