// The screen cache: the menu picture and the reader bar kept in pages of expanded memory, and
// copied from there into the banked screen whenever the menu or the reader is entered.
#pragma once

#include <cstdint>

#include "display/display.h"

namespace display {

constexpr uint16_t CACHE_PAGES = 64;       // allocated for the cache
constexpr uint16_t MENU_CACHE_PAGES = 20;  // pages 0..19: five windows of the menu picture
constexpr uint16_t FIRST_BAR_PAGE = 20;    // the reader bar in pages 20..23
constexpr uint16_t BAR_PAGE_COUNT = 4;

struct EmsCache {
    uint16_t frame_segment = 0;
    uint16_t handle = 0;
    uint16_t page = 0;  // the logical page mapped last
};

// The menu picture from cache pages 0..19 into windows 0..4, each window placed before its four
// pages; every page goes through physical page 0.
void copy_menu_screen(Display& display, EmsCache& cache);

// The reader bar from its cache pages, mapped one after another into physical page 1, copied as
// one continuous run from ScreenAddress start on: the window is placed once, and moved only
// where the run crosses into the next window.
void copy_reader_bar(Display& display, EmsCache& cache, uint32_t start);

}  // namespace display
