#include "music/card.h"
#include "music/player.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr const char* NO_VESA =
    "\r\n\nNo VESA-driver found!!!!\r\nPlease install a VESA-driver for you "
    "graphics-adapter....\r\n\n$";
constexpr const char* BAD_GRANULARITY =
    "\r\n\nGranularity of VESA-mode not supported!!!!\r\nPlease check your VESA-driver instruction "
    "(Your driver should support a\r\ngranularity between 1 and 64 Kbyte....\r\n\n$";
constexpr const char* NO_EMM =
    "\r\n\nNo EMM-driver found!!!!\r\nPlease check your 'config.sys'....\r\n\n$";
constexpr const char* FEW_PAGES =
    "\r\n\nNot enough Expanded Memory (need at least 1Mbyte)!!!!\r\nPlease check your "
    "'config.sys'....\r\n\n$";
constexpr const char* NO_MOUSE = "\r\n\nNo mouse-driver found!!!!\r\nPlease install one....\r\n\n$";

// The exit code is 0 here as on a normal end; only the printed message tells the two apart.
[[noreturn]] void stop(platform::Pc& pc, const char* message) {
    pc.print_string(message);
    pc.exit_program(0);
}

// Window granularity in KB to granularity units per 64 KB; 0 for a granularity not supported.
uint16_t window_step_for(uint16_t granularity) {
    // Each result is 64 divided by the granularity: 4 KB units give 16, so 64 KB bank 2 begins at
    // window position 32.
    switch (granularity) {
        case 64: return 1;
        case 32: return 2;
        case 16: return 4;
        case 8: return 8;
        case 4: return 16;
        case 2: return 32;
        case 1: return 64;
        default: return 0;
    }
}

}  // namespace

Screen start_up(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    pc.resize_program_memory(music::PROGRAM_PARAGRAPHS);
    pc.set_video_mode(3);

    uint8_t* info = mag.reader.read_buffer.data();
    if (pc.vbe_get_info(info) != 0x004F) stop(pc, NO_VESA);
    pc.vbe_get_mode_info(0x101, info);
    const uint16_t step = window_step_for(static_cast<uint16_t>(info[4] | (info[5] << 8)));
    if (step == 0) stop(pc, BAD_GRANULARITY);
    mag.display.window_step = step;
    if (!pc.ems_present()) stop(pc, NO_EMM);
    if (pc.ems_free_pages() < display::CACHE_PAGES) stop(pc, FEW_PAGES);
    if (pc.mouse_reset() == 0) stop(pc, NO_MOUSE);
    pc.mouse_set_range(0, 0, 400);
    pc.mouse_set_range(1, 0, 400);

    // A link to a page goes past the intro: the reader opens on it once the music plays.
    const std::optional<platform::PageLink> link = pc.link_to_open();
    const bool linked = link && linked_article(*link);
    if (!linked) {
        pc.show_text_screen(mag.intro_screen.data());
        pc.crtc_write(0x0A, 0x20);  // hide the cursor, after the font load has set its shape
    }
    fill_screen_cache(mag);
    if (!linked) {
        // The space bar goes on, and so does a tap anywhere on the intro.
        const platform::Target whole_screen = {0, 0, 640, 400, platform::TargetRole::go_on, 0};
        pc.publish_targets({&whole_screen, 1});
        for (;;) {
            const platform::Pc::KeyOrTap input = pc.read_key_or_tap();
            if (input.tap || input.key->character == ' ') break;
        }
        pc.publish_targets({});
    }

    music::detect_sound_card(mag.music);
    if (mag.music.available) {
        music::init_card(mag.music, mag.music.card_port);
        music::load_song(mag.music, music::SONG_FILE, 0);
        music::start_playback(mag.music);
        if (pc.following() != platform::Pc::Follow::off) mag.song_digest = song_digest(pc, 0);
    }
    return linked ? open_link(mag, *link) : Screen::enter_menu;
}

}  // namespace shell
