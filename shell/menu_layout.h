// The menu as the shell reads it: the screen file "kor005.dat" holds the menu picture and then
// the ReaderBar; the picture shows 18 items, each framed in a DAC entry of its own (item i in
// entry 32 + i), which the menu lights while the item is highlighted. The issue builder paints
// the screen file to this layout.
#pragma once

#include <array>
#include <cstdint>

#include "display/display.h"
#include "reader/article_directory.h"
#include "reader/bar_layout.h"

namespace shell {

constexpr const char* SCREEN_FILE = "kor005.dat";
constexpr uint32_t BAR_FILE_OFFSET = display::VISIBLE_BYTES;                 // after the picture
constexpr uint32_t SCREEN_FILE_BYTES = BAR_FILE_OFFSET + reader::BAR_BYTES;  // 372736

// Items 0..8 in the left column from the top, 9..17 in the right one. Item i opens article i,
// except the vote form's item and the last one, which ends the magazine.
constexpr int MENU_ITEMS = 18;
constexpr int MENU_VOTE_ITEM = reader::VOTE_ITEM;
constexpr int MENU_EXIT_ITEM = MENU_ITEMS - 1;
constexpr uint8_t FIRST_ITEM_COLOUR = 32;
constexpr uint8_t LAST_ITEM_COLOUR = FIRST_ITEM_COLOUR + MENU_ITEMS - 1;
constexpr uint8_t MENU_VOTE_COLOUR = FIRST_ITEM_COLOUR + MENU_VOTE_ITEM;  // 41
constexpr uint8_t MENU_EXIT_COLOUR = FIRST_ITEM_COLOUR + MENU_EXIT_ITEM;  // 49

constexpr std::array<uint8_t, 3> HIGHLIGHT_RGB = {40, 34, 54};  // the lit item's entry

// Where item i stands on the picture (item i = 9 * column + row): the area its frame encloses,
// x1 and y1 excluded. A click or a tap there is the item's.
struct ItemBox {
    int x0, y0, x1, y1;
};
constexpr int ITEM_TOP = 150, ITEM_PITCH = 36, ITEM_HEIGHT = 32;
constexpr int COLUMN_LEFT[2] = {16, 328}, COLUMN_WIDTH = 296;
constexpr ItemBox menu_item_box(int item) {
    const int column = item / 9, row = item % 9;
    const int x0 = COLUMN_LEFT[column], y0 = ITEM_TOP + row * ITEM_PITCH;
    return {x0, y0, x0 + COLUMN_WIDTH, y0 + ITEM_HEIGHT};
}

}  // namespace shell
