/*
 * Each cache page is mapped into the EMS page frame and then written through the display's banked
 * window, with cache.page as the running page number that both copies overwrite.
 */
#include "display/screen_cache.h"

#include <algorithm>

namespace display {

void copy_menu_screen(Display& display, EmsCache& cache) {
    platform::Pc& pc = display.pc();
    cache.page = 0;
    pc.ems_map_page(0, 0, cache.handle);
    for (uint16_t k = 0; k < MENU_CACHE_PAGES / 4; ++k) {
        display.place_window(k);
        uint8_t* window = pc.window();
        for (uint32_t quarter = 0; quarter < 4; ++quarter) {
            const uint8_t* page = pc.ems_physical_page(0);
            std::copy(page, page + platform::EMS_PAGE_BYTES,
                      window + quarter * platform::EMS_PAGE_BYTES);
            ++cache.page;
            // Maps the next page ahead of its copy, so the last pass leaves page 20 mapped.
            pc.ems_map_page(0, cache.page, cache.handle);
        }
    }
}

void copy_reader_bar(Display& display, EmsCache& cache, uint32_t start) {
    platform::Pc& pc = display.pc();
    uint16_t offset = 0;
    for (cache.page = FIRST_BAR_PAGE; cache.page < FIRST_BAR_PAGE + BAR_PAGE_COUNT; ++cache.page) {
        pc.ems_map_page(1, cache.page, cache.handle);
        const uint8_t* page = pc.ems_physical_page(1);
        // The offset carries the run across pages: start 100000 gives window 1, offset 34464, then
        // 50848, then 1696 in window 2.
        offset = cache.page == FIRST_BAR_PAGE
                     ? display.copy_screen_run(page, platform::EMS_PAGE_BYTES, start)
                     : display.continue_screen_run(page, platform::EMS_PAGE_BYTES, offset);
    }
}

}  // namespace display
