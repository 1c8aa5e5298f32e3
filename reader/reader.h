// The article reader: loads the article of the menu's item, shows its pages with the button bar
// below them, lets the mouse page through it, and returns when it is left.
#pragma once

#include <array>
#include <cstdint>

#include "display/display.h"
#include "display/screen_cache.h"
#include "platform/pc.h"
#include "reader/reader_state.h"

namespace reader {

using Rgb = std::array<uint8_t, 3>;

constexpr Rgb BUTTON_IDLE_RGB = {20, 28, 28};
constexpr Rgb BUTTON_FLASH_RGB = {38, 63, 51};
constexpr Rgb BUTTON_HIGHLIGHT_RGB = {0, 30, 47};
constexpr Rgb BUTTON_UNLIT_RGB = {0, 0, 0};

constexpr uint8_t MARKER_ENTRY = 29;          // ReaderPalette entry: a page marker
constexpr uint8_t CURRENT_MARKER_ENTRY = 30;  // ReaderPalette entry: a read page's marker
constexpr uint8_t FIRST_MARKER = 32;          // DAC entry of page 0's marker
constexpr uint8_t PREVIOUS_BUTTON_ENTRY = 250;
constexpr uint8_t NEXT_BUTTON_ENTRY = 251;
constexpr uint8_t FIRST_HIGHLIGHT_ENTRY = 253;  // highlight of buttons 0, 1, 2

constexpr uint8_t BUTTON_PREVIOUS = 0;
constexpr uint8_t BUTTON_NEXT = 1;
constexpr uint8_t BUTTON_LEAVE = 2;

constexpr uint16_t READER_MOUSE_Y = 50;
constexpr uint32_t BAR_START = 256640;   // ScreenAddress of the ReaderBar: line 401, x 0
constexpr uint8_t ESC_PRESS_CODE = 1;

// Runs the reader on article item_index (the menu's item) with the ReaderBar from the screen
// cache, until the reader is left; the screen is then faded to black.
void run_reader(platform::Pc& pc, display::Display& display, ReaderData& data,
                display::EmsCache& cache, uint16_t item_index);

}  // namespace reader
