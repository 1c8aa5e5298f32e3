// The article reader: loads the article of the menu's item, shows its pages with the button bar
// below them, lets the mouse page through it, and returns when it is left.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "display/screen_cache.h"
#include "platform/pc.h"
#include "reader/bar_layout.h"
#include "reader/reader_state.h"

namespace reader {

constexpr uint16_t READER_MOUSE_Y = 50;

// Runs the reader on article item_index (the menu's item) with the ReaderBar from the screen
// cache, until the reader is left; the screen is then faded to black. It opens on first_page
// (0 is the first; past the article's last page, its last page).
void run_reader(platform::Pc& pc, display::Display& display, ReaderData& data,
                display::EmsCache& cache, uint16_t item_index, uint16_t first_page = 0);

}  // namespace reader
