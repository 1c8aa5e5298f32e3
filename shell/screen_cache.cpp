#include "shell/shell.h"

namespace shell {

namespace {

constexpr uint16_t MENU_FILL_END = 19;  // pages 0..18 hold the menu picture and the bar's start
constexpr uint16_t BAR_FIRST_PAGE = 20;
constexpr uint16_t BAR_END = 24;
constexpr uint32_t BAR_FILE_OFFSET = 307200;
constexpr uint32_t CACHE_FILE_BYTES = 372736;
constexpr const char* SCREEN_FILE = "kor005.dat";

[[noreturn]] void stop(platform::Pc& pc, const char* message) {
    pc.set_video_mode(3);
    pc.print_string(message);
    pc.exit_program(0);
}

// The cache cannot be filled: its pages go back to the manager, which would otherwise keep them
// after the program has ended.
[[noreturn]] void give_up(platform::Pc& pc, const EmsCache& cache, const char* message) {
    pc.ems_release(cache.handle);
    stop(pc, message);
}

}  // namespace

void fill_screen_cache(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    EmsCache& cache = mag.cache;
    cache.frame_segment = pc.ems_page_frame();
    auto handle = pc.ems_allocate(CACHE_PAGES);
    if (!handle)
        stop(pc, "\r\n\nExpanded Memory could not be allocated!!!!\r\nPlease check your "
                 "'config.sys'....\r\n\n$");
    cache.handle = *handle;

    uint32_t total = 0;
    cache.page = 0;
    pc.ems_map_page(0, 0, cache.handle);
    auto file = pc.open_file(SCREEN_FILE, platform::ACCESS_READ_WRITE);
    if (!file)
        give_up(pc, cache, "\r\n\nKOR005.DAT not found!!!!\r\nPlease start Korvane in its own "
                           "directory....\r\n\n$");
    for (;;) {
        total += pc.read_file(*file, pc.ems_physical_page(0), platform::EMS_PAGE_BYTES).value_or(0);
        if (++cache.page == MENU_FILL_END) break;
        pc.ems_map_page(0, cache.page, cache.handle);
    }
    pc.close_file(*file);

    cache.page = BAR_FIRST_PAGE;
    pc.ems_map_page(1, BAR_FIRST_PAGE, cache.handle);
    file = pc.open_file(SCREEN_FILE, platform::ACCESS_READ_WRITE);
    if (file) {
        pc.seek_file(*file, BAR_FILE_OFFSET);
        for (;;) {
            total += pc.read_file(*file, pc.ems_physical_page(1), platform::EMS_PAGE_BYTES).value_or(0);
            if (++cache.page == BAR_END) break;
            pc.ems_map_page(1, cache.page, cache.handle);
        }
        pc.close_file(*file);
    }
    // Both reads together cover 19 + 4 pages: the whole file, with 4096 bytes read twice.
    if (total < CACHE_FILE_BYTES + 4096)
        give_up(pc, cache, "\r\n\nKOR005.DAT is damaged (too short)!!!!\r\nPlease copy "
                           "Korvane again....\r\n\n$");
}

void copy_menu_screen(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    EmsCache& cache = mag.cache;
    cache.page = 0;
    pc.ems_map_page(0, 0, cache.handle);
    for (uint16_t k = 0; k < 5; ++k) {
        mag.display.place_window(k);
        uint8_t* window = pc.window();
        for (uint32_t quarter = 0; quarter < 4; ++quarter) {
            const uint8_t* page = pc.ems_physical_page(0);
            std::copy(page, page + platform::EMS_PAGE_BYTES, window + quarter * platform::EMS_PAGE_BYTES);
            ++cache.page;
            pc.ems_map_page(0, cache.page, cache.handle);
        }
    }
}

}  // namespace shell
