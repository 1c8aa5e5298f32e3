/*
 * Ends the program: the picture fades out, the expanded memory and any song are released, then the
 * end screen is shown as text and control returns to DOS.
 */
#include "music/player.h"
#include "reader/article_directory.h"
#include "shell/shell.h"

namespace shell {

namespace {
// 43 line feeds: the cursor goes from row 0 straight down to row 43 without touching a cell.
constexpr char END_SCREEN_FEED[] =
    "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n$";
// 43 feeds, the '$' that ends a DOS string and the closing zero byte make 45.
static_assert(sizeof(END_SCREEN_FEED) == 45);
}  // namespace

Screen shut_down(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    pc.wait_retrace();
    mag.display.fade_to_black();
    pc.ems_release(mag.cache.handle);
    if (mag.music.available) {
        music::stop_playback(mag.music);
        music::free_song(mag.music);
    }
    // The intro screen's buffer is reused, so when the file does not open, what the buffer held
    // before is shown instead.
    if (auto file = pc.open_file(reader::ARTICLE_FILE, platform::ACCESS_READ_WRITE)) {
        pc.seek_file(*file, reader::END_SCREEN_OFFSET);
        pc.read_file(*file, mag.intro_screen.data(),
                     static_cast<uint16_t>(mag.intro_screen.size()));
        pc.close_file(*file);
    }
    pc.show_text_screen(mag.intro_screen.data());
    pc.set_cursor_position(0, 0);
    pc.print_string(END_SCREEN_FEED);
    pc.exit_program(0);
}

}  // namespace shell
