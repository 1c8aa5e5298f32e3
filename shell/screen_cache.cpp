#include "shell/shell.h"

#include <optional>

namespace shell {

namespace {

constexpr uint16_t MENU_FILL_END = 19;  // pages 0..18 hold the menu picture and the bar's start

[[noreturn]] void stop(platform::Pc& pc, const char* message) {
    pc.set_video_mode(3);
    pc.print_string(message);
    pc.exit_program(0);
}

// The cache cannot be filled: its pages go back to the manager, which would otherwise keep them
// after the program has ended.
[[noreturn]] void give_up(platform::Pc& pc, const display::EmsCache& cache, const char* message) {
    pc.ems_release(cache.handle);
    stop(pc, message);
}

// Reads the menu picture and the bar's start from the screen file into the cache's pages: the
// bytes read, or nullopt when the file cannot be opened.
std::optional<uint32_t> read_screen_file(platform::Pc& pc, display::EmsCache& cache) {
    uint32_t total = 0;
    cache.page = 0;
    pc.ems_map_page(0, 0, cache.handle);
    auto file = pc.open_file(SCREEN_FILE, platform::ACCESS_READ_WRITE);
    if (!file) return std::nullopt;
    for (;;) {
        total += pc.read_file(*file, pc.ems_physical_page(0), platform::EMS_PAGE_BYTES).value_or(0);
        if (++cache.page == MENU_FILL_END) break;
        pc.ems_map_page(0, cache.page, cache.handle);
    }
    pc.close_file(*file);

    cache.page = display::FIRST_BAR_PAGE;
    pc.ems_map_page(1, display::FIRST_BAR_PAGE, cache.handle);
    file = pc.open_file(SCREEN_FILE, platform::ACCESS_READ_WRITE);
    if (file) {
        pc.seek_file(*file, BAR_FILE_OFFSET);
        for (;;) {
            total +=
                pc.read_file(*file, pc.ems_physical_page(1), platform::EMS_PAGE_BYTES).value_or(0);
            if (++cache.page == display::FIRST_BAR_PAGE + display::BAR_PAGE_COUNT) break;
            pc.ems_map_page(1, cache.page, cache.handle);
        }
        pc.close_file(*file);
    }
    return total;
}

}  // namespace

void fill_screen_cache(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    display::EmsCache& cache = mag.cache;
    cache.frame_segment = pc.ems_page_frame();
    auto handle = pc.ems_allocate(display::CACHE_PAGES);
    if (!handle)
        stop(pc,
             "\r\n\nExpanded Memory could not be allocated!!!!\r\nPlease check your "
             "'config.sys'....\r\n\n$");
    cache.handle = *handle;
    const std::optional<uint32_t> total = read_screen_file(pc, cache);
    if (!total)
        give_up(pc, cache,
                "\r\n\nKOR005.DAT not found!!!!\r\nPlease start Korvane in its own "
                "directory....\r\n\n$");
    // Both reads together cover 19 + 4 pages: the whole file, with 4096 bytes read twice.
    if (*total < SCREEN_FILE_BYTES + 4096)
        give_up(pc, cache,
                "\r\n\nKOR005.DAT is damaged (too short)!!!!\r\nPlease copy "
                "Korvane again....\r\n\n$");
}

void refill_screen_cache(Magazine& mag) { read_screen_file(mag.pc, mag.cache); }

}  // namespace shell
