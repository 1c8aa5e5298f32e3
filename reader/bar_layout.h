// The ReaderBar below the page: where it stands on the screen, and the DAC entries it is drawn
// in, which the reader sets to mark the pages and to light the buttons. The issue builder
// paints the bar to this layout.
#pragma once

#include <array>
#include <cstdint>

#include "display/display.h"
#include "display/screen_cache.h"
#include "reader/article_layout.h"

namespace reader {

using Rgb = std::array<uint8_t, 3>;

// The bar is the four cache pages copied from line 401, x 0 on: 79 lines are visible, the rest
// lies past the end of the screen.
constexpr uint32_t BAR_START = 256640;  // ScreenAddress of the ReaderBar
constexpr uint32_t BAR_BYTES = display::BAR_PAGE_COUNT * platform::EMS_PAGE_BYTES;  // 65536
constexpr int BAR_VISIBLE_LINES = (display::VISIBLE_BYTES - BAR_START) / display::LINE_BYTES;

// One marker per page, in DAC entries 32..63; the reader gives each the colour of a ReaderPalette
// entry.
constexpr uint8_t FIRST_MARKER = 32;  // DAC entry of page 0's marker
constexpr int MARKER_COUNT = MAX_PAGES;
constexpr uint8_t MARKER_ENTRY = 29;          // ReaderPalette entry: a page marker
constexpr uint8_t CURRENT_MARKER_ENTRY = 30;  // ReaderPalette entry: a read page's marker

// The buttons previous, next and leave: faces in 250..252, highlights in 253..255.
constexpr uint8_t BUTTON_PREVIOUS = 0;
constexpr uint8_t BUTTON_NEXT = 1;
constexpr uint8_t BUTTON_LEAVE = 2;
constexpr uint8_t FIRST_BUTTON_ENTRY = 250;     // face of buttons 0, 1, 2
constexpr uint8_t FIRST_HIGHLIGHT_ENTRY = 253;  // highlight of buttons 0, 1, 2
constexpr uint8_t PREVIOUS_BUTTON_ENTRY = FIRST_BUTTON_ENTRY + BUTTON_PREVIOUS;
constexpr uint8_t NEXT_BUTTON_ENTRY = FIRST_BUTTON_ENTRY + BUTTON_NEXT;

// Where the buttons stand, in the bar's own lines (its line 0 is the screen's line 401): faces of
// BUTTON_WIDTH pixels from BUTTON_LEFT, lines BUTTON_TOP..BUTTON_BOTTOM - 1, each in a frame of
// BUTTON_FRAME pixels drawn in its highlight entry. A click or a tap in the frame is the button's.
constexpr int BAR_FIRST_LINE = BAR_START / display::LINE_BYTES;  // 401
constexpr int BUTTON_LEFT[3] = {64, 245, 426};
constexpr int BUTTON_WIDTH = 150, BUTTON_TOP = 32, BUTTON_BOTTOM = 66, BUTTON_FRAME = 5;

constexpr Rgb BUTTON_IDLE_RGB = {20, 28, 28};
constexpr Rgb BUTTON_FLASH_RGB = {38, 63, 51};
constexpr Rgb BUTTON_HIGHLIGHT_RGB = {0, 30, 47};
constexpr Rgb BUTTON_UNLIT_RGB = {0, 0, 0};

}  // namespace reader
