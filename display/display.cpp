#include "display/display.h"

#include "display/palettes.h"
#include "platform/untraced.h"

namespace display {

void Display::set_window(uint16_t position) {
    pc_.vbe_set_window(position);
    window_position = position;
    ++window_moves;
}

void Display::clear_window() {
    // 16384 writes of a 32-bit zero.
    uint8_t* w = pc_.window();
    for (uint32_t offset = 0; offset < WINDOW_BYTES; offset += 4) {
        w[offset] = w[offset + 1] = w[offset + 2] = w[offset + 3] = 0;
    }
}

uint16_t Display::copy_screen_run(const uint8_t* source, uint32_t length, uint32_t start) {
    place_window(static_cast<uint16_t>(start / WINDOW_BYTES));
    return continue_screen_run(source, length, static_cast<uint16_t>(start % WINDOW_BYTES));
}

uint16_t Display::continue_screen_run(const uint8_t* source, uint32_t length, uint16_t offset) {
    uint8_t* w = pc_.window();
    for (uint32_t i = 0; i < length; ++i) {
        w[offset] = source[i];
        ++offset;
        if (offset == 0) {
            advance_window();
            w = pc_.window();
        }
    }
    return offset;
}

// The fades and the palette uploads step every colour of the palette at every frame, whatever
// the input: they are kept out of the fuzzer's comparison tracing.
UNTRACED void Display::upload_palette(int count) {
    pc_.dac_set_index(0);
    pc_.dac_put_colours(work.data(), count);
}

UNTRACED void Display::fade_to_palette(const Palette& target) {
    for (int step = 0; step < FADE_STEPS; ++step) {
        for (size_t i = 0; i < work.size(); ++i) {
            if (work[i] != target[i]) ++work[i];
        }
        upload_palette(256);
        pc_.wait_retrace();
    }
}

UNTRACED void Display::fade_to_black() {
    for (int step = 0; step < FADE_STEPS; ++step) {
        for (uint8_t& c : work) {
            if (c != 0) --c;
        }
        upload_palette(256);
        pc_.wait_retrace();
    }
}

namespace {
// The page colours: entries 0..15 and 80..255 (component bytes 0..47 and 240..767).
template <typename Step>
void for_page_components(Palette& work, Step step) {
    for (size_t i = 0; i < 48; ++i) step(work[i], i);
    for (size_t i = 240; i < 768; ++i) step(work[i], i);
}
}  // namespace

[[gnu::flatten]] UNTRACED void Display::fade_page_in() {
    const Palette& reader_palette = READER_PALETTE;
    for (int step = 0; step < FADE_STEPS; ++step) {
        for_page_components(work, [&](uint8_t& c, size_t i) {
            if (c != reader_palette[i]) ++c;
        });
        pc_.wait_retrace();
        upload_page_colours();
    }
}

[[gnu::flatten]] UNTRACED void Display::fade_page_out() {
    for (int step = 0; step < FADE_STEPS; ++step) {
        for_page_components(work, [](uint8_t& c, size_t) {
            if (c != 0) --c;
        });
        pc_.wait_retrace();
        upload_page_colours();
    }
}

UNTRACED void Display::upload_page_colours() {
    pc_.dac_set_index(0);
    pc_.dac_put_colours(work.data(), 16);
    pc_.dac_set_index(64);
    pc_.dac_put_colours(work.data() + 3 * 64, 240 - 64);
}

}  // namespace display
