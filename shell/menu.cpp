#include "display/palettes.h"
#include "music/player.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr uint8_t ESC_MAKE = 0x01;

constexpr uint8_t F1_MAKE = 0x3B;  // F1..F7 are 3Bh..41h, the keys of the songs in order

}  // namespace

namespace {

// Mode 101h with the DAC black: the WorkPalette is black at every caller.
void set_menu_mode(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    pc.vbe_set_mode(0x101);
    mag.display.upload_palette(256);
    for (int i = 0; i < 50; ++i) pc.wait_retrace();
    pc.crtc_write(0x09, 0x00);
}

}  // namespace

Screen enter_menu(Magazine& mag) {
    set_menu_mode(mag);
    return show_menu(mag);
}

std::optional<uint16_t> linked_article(const platform::PageLink& link) {
    if (link.article < 1 || link.article > MENU_ITEMS || link.page < 1) return std::nullopt;
    const uint16_t item = static_cast<uint16_t>(link.article - 1);
    if (item == MENU_VOTE_ITEM || item == MENU_EXIT_ITEM) return std::nullopt;
    return item;
}

Screen open_link(Magazine& mag, platform::PageLink link) {
    set_menu_mode(mag);
    const uint16_t item = *linked_article(link);
    mag.menu.item_index = item;
    mag.menu.highlight_colour = static_cast<uint8_t>(FIRST_ITEM_COLOUR + item);
    mag.first_page = static_cast<uint16_t>(link.page - 1);
    return Screen::reader;
}

Screen show_menu(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    MenuState& m = mag.menu;
    display::copy_menu_screen(mag.display, mag.cache);
    mag.display.fade_to_palette(display::MENU_PALETTE);
    pc.mouse_set_position(m.saved_mouse_x, m.saved_mouse_y);
    pc.dac_write(m.highlight_colour, HIGHLIGHT_RGB[0], HIGHLIGHT_RGB[1], HIGHLIGHT_RGB[2]);
    for (;;) {
        pc.wait_retrace();
        const uint8_t code = pc.read_scan_port();
        if (code == ESC_MAKE) return Screen::shut_down;
        if (code >= F1_MAKE && code < F1_MAKE + music::SONG_OFFSETS.size() && mag.music.available)
            music::switch_song(mag.music, music::SONG_OFFSETS[code - F1_MAKE]);
        pc.wait_retrace();
        const platform::MouseState mouse = pc.mouse_get_state();
        if (mouse.x == m.saved_mouse_x && mouse.y == m.saved_mouse_y) {
            if (mouse.buttons != 1) continue;
            if (m.highlight_colour == MENU_EXIT_COLOUR) return Screen::shut_down;
            if (m.highlight_colour == MENU_VOTE_COLOUR) return Screen::vote_editor;
            return Screen::reader;
        }
        // One axis per pass, x first; a refused move still takes the new coordinate.
        int step;
        if (mouse.x != m.saved_mouse_x) {
            step = mouse.x > m.saved_mouse_x ? 9 : -9;
            m.saved_mouse_x = mouse.x;
        } else {
            step = mouse.y > m.saved_mouse_y ? 1 : -1;
            m.saved_mouse_y = mouse.y;
        }
        const int candidate = m.highlight_colour + step;
        if (candidate < FIRST_ITEM_COLOUR || candidate > LAST_ITEM_COLOUR) continue;
        m.next_colour = static_cast<uint8_t>(candidate);
        m.item_index = static_cast<uint16_t>(m.item_index + step);
        pc.dac_write(m.highlight_colour, 0, 0, 0);
        m.highlight_colour = m.next_colour;
        pc.dac_write(m.highlight_colour, HIGHLIGHT_RGB[0], HIGHLIGHT_RGB[1], HIGHLIGHT_RGB[2]);
    }
}

}  // namespace shell
