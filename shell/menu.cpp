#include <algorithm>
#include <array>
#include <vector>

#include "display/palettes.h"
#include "music/player.h"
#include "platform/scan_codes.h"
#include "shell/shell.h"

namespace shell {

namespace {

// Mode 101h with the DAC black: the WorkPalette is black at every caller.
void set_menu_mode(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    pc.vbe_set_mode(0x101);
    mag.display.upload_palette(256);
    for (int i = 0; i < 50; ++i) pc.wait_retrace();
    pc.crtc_write(0x09, 0x00);
}

// The 18 items, each where its frame stands on the menu picture.
void publish_items(platform::Pc& pc) {
    std::array<platform::Target, MENU_ITEMS> items;
    for (int i = 0; i < MENU_ITEMS; ++i) {
        const ItemBox b = menu_item_box(i);
        items[i] = {static_cast<uint16_t>(b.x0), static_cast<uint16_t>(b.y0),
                    static_cast<uint16_t>(b.x1), static_cast<uint16_t>(b.y1),
                    platform::TargetRole::open,  static_cast<uint16_t>(i)};
    }
    pc.publish_targets(items);
}

// The highlight one step on (9: a column right, 1: a row down), as a movement of the mouse
// moves it; a step out of the 18 items is refused.
void move_highlight(platform::Pc& pc, MenuState& m, int step) {
    const int candidate = m.highlight_colour + step;
    if (candidate < FIRST_ITEM_COLOUR || candidate > LAST_ITEM_COLOUR) return;
    m.next_colour = static_cast<uint8_t>(candidate);
    m.item_index = static_cast<uint16_t>(m.item_index + step);
    pc.dac_write(m.highlight_colour, 0, 0, 0);
    m.highlight_colour = m.next_colour;
    pc.dac_write(m.highlight_colour, HIGHLIGHT_RGB[0], HIGHLIGHT_RGB[1], HIGHLIGHT_RGB[2]);
}

// The step that takes the highlight toward item `to`: the column first, as the mouse's x is
// taken before its y.
int step_toward(const MenuState& m, uint16_t to) {
    const int from = m.item_index;
    if (from / 9 != to / 9) return to / 9 > from / 9 ? 9 : -9;
    return to > from ? 1 : -1;
}

// What the lit item opens.
Screen open_highlighted(const MenuState& m) {
    if (m.highlight_colour == MENU_EXIT_COLOUR) return Screen::shut_down;
    if (m.highlight_colour == MENU_VOTE_COLOUR) return Screen::vote_editor;
    return Screen::reader;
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

uint64_t song_digest(platform::Pc& pc, uint32_t offset) {
    uint64_t h = 14695981039346656037ull;
    const auto file = pc.open_file(music::SONG_FILE, platform::ACCESS_READ);
    if (!file) return h;
    const auto next =
        std::upper_bound(music::SONG_OFFSETS.begin(), music::SONG_OFFSETS.end(), offset);
    uint32_t left = next == music::SONG_OFFSETS.end() ? UINT32_MAX : *next - offset;
    pc.seek_file(*file, offset);
    std::vector<uint8_t> chunk(32768);
    while (left > 0) {
        const uint16_t want = static_cast<uint16_t>(std::min<uint32_t>(left, 32768));
        const uint16_t got = pc.read_file(*file, chunk.data(), want).value_or(0);
        for (uint16_t i = 0; i < got; ++i) h = (h ^ chunk[i]) * 1099511628211ull;
        if (got < want) break;
        left -= got;
    }
    pc.close_file(*file);
    return h;
}

namespace {

// While the host follows the files: a new menu picture (the titles of new articles) is
// shown at once, and the song that plays starts again when its bytes changed.
void take_in_new_files(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    if (pc.file_changed(SCREEN_FILE)) {
        refill_screen_cache(mag);
        display::copy_menu_screen(mag.display, mag.cache);
    }
    if (pc.file_changed(music::SONG_FILE) && mag.music.available &&
        song_digest(pc, mag.song_offset) != mag.song_digest)
        play_song(mag, mag.song_offset);
}

}  // namespace

void play_song(Magazine& mag, uint32_t offset) {
    music::switch_song(mag.music, offset);
    mag.song_offset = offset;
    if (mag.pc.following() != platform::Pc::Follow::off)
        mag.song_digest = song_digest(mag.pc, offset);
}

Screen show_menu(Magazine& mag) {
    platform::Pc& pc = mag.pc;
    MenuState& m = mag.menu;
    publish_items(pc);
    display::copy_menu_screen(mag.display, mag.cache);
    mag.display.fade_to_palette(display::MENU_PALETTE);
    pc.mouse_set_position(m.saved_mouse_x, m.saved_mouse_y);
    pc.dac_write(m.highlight_colour, HIGHLIGHT_RGB[0], HIGHLIGHT_RGB[1], HIGHLIGHT_RGB[2]);
    // A tapped item: the highlight goes there one move a pass, on the passes in which the mouse
    // does not move, and the item opens on the pass after it is lit, as a click would open it.
    std::optional<uint16_t> tapped;
    for (;;) {
        pc.wait_retrace();
        if (pc.following() != platform::Pc::Follow::off) take_in_new_files(mag);
        const uint8_t code = pc.read_scan_port();
        if (code == platform::SCAN_ESC) return Screen::shut_down;
        // F1..F7 are the keys of the songs in order.
        if (code >= platform::SCAN_F1 && code < platform::SCAN_F1 + music::SONG_OFFSETS.size() &&
            mag.music.available)
            play_song(mag, music::SONG_OFFSETS[code - platform::SCAN_F1]);
        pc.wait_retrace();
        if (const auto tap = pc.take_tap()) tapped = tap->target.number;
        const platform::MouseState mouse = pc.mouse_get_state();
        if (mouse.x == m.saved_mouse_x && mouse.y == m.saved_mouse_y) {
            if (tapped && *tapped != m.item_index) {
                move_highlight(pc, m, step_toward(m, *tapped));
                continue;
            }
            if (!tapped && mouse.buttons != 1) continue;
            return open_highlighted(m);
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
        move_highlight(pc, m, step);
    }
}

}  // namespace shell
