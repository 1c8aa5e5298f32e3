#include "reader/reader.h"

#include <algorithm>

#include "display/palettes.h"
#include "reader/article.h"
#include "reader/page_renderer.h"
#include "reader/pictures.h"

namespace reader {

namespace {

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

// The ReaderBar from its cache pages, mapped one after another into physical page 1, copied as
// one continuous run from BAR_START on: the window is placed once, and moved only where the run
// crosses into window 4.
void copy_reader_bar(shell::Magazine& mag) {
    platform::Pc& pc = mag.pc;
    uint16_t offset = 0;
    for (mag.cache.page = FIRST_BAR_PAGE; mag.cache.page < FIRST_BAR_PAGE + BAR_PAGE_COUNT;
         ++mag.cache.page) {
        pc.ems_map_page(1, mag.cache.page, mag.cache.handle);
        const uint8_t* page = pc.ems_physical_page(1);
        offset = mag.cache.page == FIRST_BAR_PAGE
                     ? mag.display.copy_screen_run(page, platform::EMS_PAGE_BYTES, BAR_START)
                     : mag.display.continue_screen_run(page, platform::EMS_PAGE_BYTES, offset);
    }
}

// Page i's marker for every page of the article, then page 0's lit.
void set_page_markers(shell::Magazine& mag) {
    display::Palette& work = mag.display.work;
    for (uint16_t i = 0; i < mag.reader.page_count; ++i) {
        for (int c = 0; c < 3; ++c) work[3 * (FIRST_MARKER + i) + c] = work[3 * MARKER_ENTRY + c];
    }
    mag.display.upload_palette(64);
    mag.pc.dac_write(FIRST_MARKER, work[3 * CURRENT_MARKER_ENTRY],
                     work[3 * CURRENT_MARKER_ENTRY + 1], work[3 * CURRENT_MARKER_ENTRY + 2]);
}

void place_mouse(shell::Magazine& mag) {
    mag.pc.mouse_set_position(mag.reader.state.saved_mouse_x, READER_MOUSE_Y);
}

// Draws the current page while the page colours are out (or already in, for the first page),
// then fades them in.
void show_page(shell::Magazine& mag) {
    platform::Pc& pc = mag.pc;
    const uint16_t p = mag.reader.state.current_page;
    render_page(mag.display, mag.reader, p);
    draw_page_pictures(mag.display, mag.reader, p);
    pc.dac_set_index(PREVIOUS_BUTTON_ENTRY);
    pc.dac_put(BUTTON_IDLE_RGB[0], BUTTON_IDLE_RGB[1], BUTTON_IDLE_RGB[2]);
    pc.dac_put(BUTTON_IDLE_RGB[0], BUTTON_IDLE_RGB[1], BUTTON_IDLE_RGB[2]);
    mag.display.fade_page_in();
    place_mouse(mag);
}

// One step of the highlight toward the new selection (kept within the three buttons).
void move_highlight(shell::Magazine& mag, int selection) {
    ReaderState& state = mag.reader.state;
    dac_write(mag.pc, static_cast<uint8_t>(FIRST_HIGHLIGHT_ENTRY + state.selected_button),
              BUTTON_UNLIT_RGB);
    state.selected_button = static_cast<uint8_t>(std::clamp(selection, 0, 2));
    dac_write(mag.pc, static_cast<uint8_t>(FIRST_HIGHLIGHT_ENTRY + state.selected_button),
              BUTTON_HIGHLIGHT_RGB);
}

// Turns back a page; false (nothing changes) at page 0.
bool previous_page(shell::Magazine& mag) {
    ReaderState& state = mag.reader.state;
    if (state.current_page == 0) return false;
    dac_write(mag.pc, PREVIOUS_BUTTON_ENTRY, BUTTON_FLASH_RGB);
    mag.display.fade_page_out();
    dac_write(mag.pc, static_cast<uint8_t>(FIRST_MARKER + state.current_page),
              reader_palette_entry(MARKER_ENTRY));
    --state.current_page;
    return true;
}

// Turns on a page; false (nothing changes) at the last page.
bool next_page(shell::Magazine& mag) {
    ReaderState& state = mag.reader.state;
    if (state.current_page + 1 >= mag.reader.page_count) return false;
    dac_write(mag.pc, NEXT_BUTTON_ENTRY, BUTTON_FLASH_RGB);
    mag.display.fade_page_out();
    ++state.current_page;
    dac_write(mag.pc, static_cast<uint8_t>(FIRST_MARKER + state.current_page),
              reader_palette_entry(CURRENT_MARKER_ENTRY));
    return true;
}

enum class PollResult { turned, leave };

// Polls once per frame until a page is turned or the reader is left.
PollResult poll(shell::Magazine& mag) {
    platform::Pc& pc = mag.pc;
    ReaderState& state = mag.reader.state;
    for (;;) {
        pc.wait_retrace();
        if (pc.read_scan_port() == ESC_PRESS_CODE) return PollResult::leave;
        const platform::MouseState mouse = pc.mouse_get_state();
        if (state.saved_mouse_x > mouse.x) {
            state.saved_mouse_x = mouse.x;
            move_highlight(mag, state.selected_button - 1);
        } else if (state.saved_mouse_x < mouse.x) {
            state.saved_mouse_x = mouse.x;
            move_highlight(mag, state.selected_button + 1);
        } else if (mouse.buttons == 1) {
            switch (state.selected_button) {
                case BUTTON_PREVIOUS:
                    if (previous_page(mag)) return PollResult::turned;
                    place_mouse(mag);
                    break;
                case BUTTON_NEXT:
                    if (next_page(mag)) return PollResult::turned;
                    place_mouse(mag);
                    break;
                default: return PollResult::leave;
            }
        }
    }
}

}  // namespace

shell::Screen run_reader(shell::Magazine& mag) {
    platform::Pc& pc = mag.pc;
    ReaderState& state = mag.reader.state;

    pc.wait_retrace();
    mag.display.fade_to_black();
    load_article(pc, mag.reader, mag.menu.item_index);
    clear_screen(mag.display);
    state.selected_button = BUTTON_PREVIOUS;
    copy_reader_bar(mag);
    mag.display.fade_to_palette(display::READER_PALETTE);
    dac_write(pc, FIRST_HIGHLIGHT_ENTRY, BUTTON_HIGHLIGHT_RGB);
    set_page_markers(mag);

    state.current_page = 0;
    do {
        show_page(mag);
    } while (poll(mag) == PollResult::turned);

    mag.display.fade_to_black();
    return shell::Screen::show_menu;
}

}  // namespace reader
