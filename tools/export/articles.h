// The articles of an issue as the exporter takes them from the article file's bytes, and the
// menu's titles as the menu picture shows them: what the exporter and the web page's search
// read of an issue.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/menu_layout.h"

namespace issue_export {

struct Article {
    int index = 0;      // the menu's item 0..16 (never the vote item)
    std::string title;  // as the menu shows it
    std::string slug;   // NN-title, for file names
    uint16_t page_count = 0;
    std::vector<uint8_t> chars, colours;  // page_count pages of PAGE_CELLS cells each
};

// The menu's titles as the menu picture (640x480, a DAC entry per pixel) shows them, in its
// order; an item that shows none is called by its role or number.
std::array<std::string, shell::MENU_ITEMS> menu_titles(const uint8_t* picture);

// Article `index` of the directory from the article file's bytes, its planes unpacked by the
// reader's own decoder (what a short file lacks unpacks as the reader unpacks it, to zeros).
Article article_of(const std::vector<uint8_t>& article_file, int index, const std::string& title);

// The text of menu item `item` in the menu picture (640x480, a DAC entry per pixel): the glyphs
// of the reader's font drawn in one colour inside the item's frame (the pixels of DAC entry
// 32 + item), less the item's number; empty when there are none.
std::string menu_item_text(const uint8_t* picture, int item);

}  // namespace issue_export
