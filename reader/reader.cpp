#include "reader/reader.h"

#include <algorithm>
#include <array>

#include "display/palettes.h"
#include "platform/scan_codes.h"
#include "reader/article.h"
#include "reader/page_renderer.h"
#include "reader/pictures.h"

namespace reader {

namespace {

// What one visit of the reader works with.
struct Visit {
    platform::Pc& pc;
    display::Display& display;
    ReaderData& data;
    uint16_t item_index;
};

void dac_write(platform::Pc& pc, uint8_t index, const Rgb& rgb) {
    pc.dac_write(index, rgb[0], rgb[1], rgb[2]);
}

Rgb reader_palette_entry(uint8_t entry) {
    const display::Palette& palette = display::READER_PALETTE;
    return {palette[3 * entry], palette[3 * entry + 1], palette[3 * entry + 2]};
}

// Windows 0..3 (ScreenAddress 0..262143) to colour 0.
void clear_screen(display::Display& display) {
    for (uint16_t k = 0; k < 4; ++k) {
        display.place_window(k);
        display.clear_window();
    }
}

// Page i's marker for every page of the article, then page 0's lit.
void set_page_markers(Visit& v) {
    display::Palette& work = v.display.work;
    for (uint16_t i = 0; i < v.data.page_count; ++i) {
        for (int c = 0; c < 3; ++c) work[3 * (FIRST_MARKER + i) + c] = work[3 * MARKER_ENTRY + c];
    }
    v.display.upload_palette(64);
    v.pc.dac_write(FIRST_MARKER, work[3 * CURRENT_MARKER_ENTRY], work[3 * CURRENT_MARKER_ENTRY + 1],
                   work[3 * CURRENT_MARKER_ENTRY + 2]);
}

void place_mouse(Visit& v) { v.pc.mouse_set_position(v.data.state.saved_mouse_x, READER_MOUSE_Y); }

// Draws the current page while the page colours are out (or already in, for the first page),
// then fades them in.
void show_page(Visit& v) {
    platform::Pc& pc = v.pc;
    const uint16_t p = v.data.state.current_page;
    pc.show_link(
        platform::PageLink{static_cast<uint16_t>(v.item_index + 1), static_cast<uint16_t>(p + 1)});
    render_page(v.display, v.data, p);
    draw_page_pictures(pc, v.display, v.data, p);
    pc.dac_set_index(PREVIOUS_BUTTON_ENTRY);
    pc.dac_put(BUTTON_IDLE_RGB[0], BUTTON_IDLE_RGB[1], BUTTON_IDLE_RGB[2]);
    pc.dac_put(BUTTON_IDLE_RGB[0], BUTTON_IDLE_RGB[1], BUTTON_IDLE_RGB[2]);
    v.display.fade_page_in();
    place_mouse(v);
}

// One step of the highlight toward the new selection (kept within the three buttons).
void move_highlight(Visit& v, int selection) {
    ReaderState& state = v.data.state;
    dac_write(v.pc, static_cast<uint8_t>(FIRST_HIGHLIGHT_ENTRY + state.selected_button),
              BUTTON_UNLIT_RGB);
    state.selected_button = static_cast<uint8_t>(std::clamp(selection, 0, 2));
    dac_write(v.pc, static_cast<uint8_t>(FIRST_HIGHLIGHT_ENTRY + state.selected_button),
              BUTTON_HIGHLIGHT_RGB);
}

// Turns back a page; false (nothing changes) at page 0.
bool previous_page(Visit& v) {
    ReaderState& state = v.data.state;
    if (state.current_page == 0) return false;
    dac_write(v.pc, PREVIOUS_BUTTON_ENTRY, BUTTON_FLASH_RGB);
    v.display.fade_page_out();
    dac_write(v.pc, static_cast<uint8_t>(FIRST_MARKER + state.current_page),
              reader_palette_entry(MARKER_ENTRY));
    --state.current_page;
    return true;
}

// Turns on a page; false (nothing changes) at the last page.
bool next_page(Visit& v) {
    ReaderState& state = v.data.state;
    if (state.current_page + 1 >= v.data.page_count) return false;
    dac_write(v.pc, NEXT_BUTTON_ENTRY, BUTTON_FLASH_RGB);
    v.display.fade_page_out();
    ++state.current_page;
    dac_write(v.pc, static_cast<uint8_t>(FIRST_MARKER + state.current_page),
              reader_palette_entry(CURRENT_MARKER_ENTRY));
    return true;
}

// Page i's marker lit for every page up to the current one, the others not.
void light_markers(Visit& v) {
    for (uint16_t i = 1; i < v.data.page_count; ++i)
        dac_write(v.pc, static_cast<uint8_t>(FIRST_MARKER + i),
                  reader_palette_entry(i <= v.data.state.current_page ? CURRENT_MARKER_ENTRY
                                                                      : MARKER_ENTRY));
}

// While the host follows the files: an article file written anew is read again and the
// page drawn again where it stands (or, when the author asks for that, the first page that
// changed is shown); new picture files are drawn again. The page colours stay in.
void take_in_new_files(Visit& v) {
    platform::Pc& pc = v.pc;
    const bool article = pc.file_changed(ARTICLE_FILE);
    const bool small = pc.file_changed(SMALL_PICTURE_FILE);
    const bool large = pc.file_changed(LARGE_PICTURE_FILE);
    if (!article && !small && !large) return;
    ReaderState& state = v.data.state;
    if (article) {
        const Buffer chars = v.data.char_plane, colours = v.data.colour_plane;
        load_article(pc, v.data, v.item_index);
        if (pc.following() == platform::Pc::Follow::changed_page) {
            for (uint16_t p = 0; p < v.data.page_count; ++p) {
                const size_t from = static_cast<size_t>(p) * PAGE_CELLS;
                if (std::equal(chars.begin() + from, chars.begin() + from + PAGE_CELLS,
                               v.data.char_plane.begin() + from) &&
                    std::equal(colours.begin() + from, colours.begin() + from + PAGE_CELLS,
                               v.data.colour_plane.begin() + from))
                    continue;
                state.current_page = p;
                light_markers(v);
                break;
            }
        }
    }
    const uint16_t p = state.current_page;
    pc.show_link(
        platform::PageLink{static_cast<uint16_t>(v.item_index + 1), static_cast<uint16_t>(p + 1)});
    render_page(v.display, v.data, p);
    draw_page_pictures(pc, v.display, v.data, p);
}

enum class PollResult { turned, leave };

// The three buttons, each where its frame stands in the bar.
void publish_buttons(platform::Pc& pc) {
    constexpr platform::TargetRole ROLES[3] = {
        platform::TargetRole::previous, platform::TargetRole::next, platform::TargetRole::leave};
    std::array<platform::Target, 3> buttons;
    for (uint16_t b = 0; b < 3; ++b) {
        const int x0 = BUTTON_LEFT[b] - BUTTON_FRAME;
        buttons[b] = {static_cast<uint16_t>(x0),
                      static_cast<uint16_t>(BAR_FIRST_LINE + BUTTON_TOP - BUTTON_FRAME),
                      static_cast<uint16_t>(x0 + BUTTON_WIDTH + 2 * BUTTON_FRAME),
                      static_cast<uint16_t>(BAR_FIRST_LINE + BUTTON_BOTTOM + BUTTON_FRAME),
                      ROLES[b],
                      b};
    }
    pc.publish_targets(buttons);
}

// Polls once per frame until a page is turned or the reader is left. A tapped button: the
// highlight goes there one button a poll, on the polls in which the mouse does not move, and the
// poll after it is lit presses it as the left button would.
PollResult poll(Visit& v) {
    constexpr int NO_TAP = -1;
    platform::Pc& pc = v.pc;
    ReaderState& state = v.data.state;
    int tapped = NO_TAP;
    for (;;) {
        pc.wait_retrace();
        if (pc.following() != platform::Pc::Follow::off) take_in_new_files(v);
        if (pc.read_scan_port() == platform::SCAN_ESC) return PollResult::leave;
        if (const auto tap = pc.take_tap()) tapped = tap->target.number;
        const platform::MouseState mouse = pc.mouse_get_state();
        if (state.saved_mouse_x > mouse.x) {
            state.saved_mouse_x = mouse.x;
            move_highlight(v, state.selected_button - 1);
        } else if (state.saved_mouse_x < mouse.x) {
            state.saved_mouse_x = mouse.x;
            move_highlight(v, state.selected_button + 1);
        } else if (tapped != NO_TAP && tapped != state.selected_button) {
            move_highlight(v, state.selected_button + (tapped > state.selected_button ? 1 : -1));
        } else if (tapped != NO_TAP || mouse.buttons == 1) {
            tapped = NO_TAP;
            switch (state.selected_button) {
                case BUTTON_PREVIOUS:
                    if (previous_page(v)) return PollResult::turned;
                    place_mouse(v);
                    break;
                case BUTTON_NEXT:
                    if (next_page(v)) return PollResult::turned;
                    place_mouse(v);
                    break;
                default: return PollResult::leave;
            }
        }
    }
}

}  // namespace

void run_reader(platform::Pc& pc, display::Display& display, ReaderData& data,
                display::EmsCache& cache, uint16_t item_index, uint16_t first_page) {
    Visit v{pc, display, data, item_index};
    ReaderState& state = data.state;
    publish_buttons(pc);

    pc.wait_retrace();
    display.fade_to_black();
    load_article(pc, data, item_index);
    clear_screen(display);
    state.selected_button = BUTTON_PREVIOUS;
    display::copy_reader_bar(display, cache, BAR_START);
    display.fade_to_palette(display::READER_PALETTE);
    dac_write(pc, FIRST_HIGHLIGHT_ENTRY, BUTTON_HIGHLIGHT_RGB);
    set_page_markers(v);

    // A link opens a later page as if the pages before it had been turned: their markers lit.
    const uint16_t last_page = data.page_count > 0 ? data.page_count - 1 : 0;
    state.current_page = std::min(first_page, last_page);
    for (uint16_t i = 1; i <= state.current_page; ++i)
        dac_write(pc, static_cast<uint8_t>(FIRST_MARKER + i),
                  reader_palette_entry(CURRENT_MARKER_ENTRY));
    do {
        show_page(v);
    } while (poll(v) == PollResult::turned);

    pc.show_link(std::nullopt);
    display.fade_to_black();
}

}  // namespace reader
