#include "display/display.h"

#include <cstring>
#include <utility>

#include "display/palettes.h"
#include "platform/untraced.h"

namespace display {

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

namespace {

// Sixteen palette components at once. A comparison of two gives -1 in each component where
// it holds, 0 elsewhere.
using Sixteen = uint8_t __attribute__((vector_size(16)));

// One step of a fade for count components from c on (a multiple of 16): each component not 0
// one lower.
void step_down(uint8_t* c, size_t count) {
    for (size_t i = 0; i < count; i += 16) {
        Sixteen v;
        std::memcpy(&v, c + i, 16);
        v += reinterpret_cast<Sixteen>(v != 0);
        std::memcpy(c + i, &v, 16);
    }
}

// Each component that differs from its target one higher (within its byte, as ++ on it).
void step_up_to(uint8_t* c, const uint8_t* target, size_t count) {
    for (size_t i = 0; i < count; i += 16) {
        Sixteen v, goal;
        std::memcpy(&v, c + i, 16);
        std::memcpy(&goal, target + i, 16);
        v -= reinterpret_cast<Sixteen>(v != goal);
        std::memcpy(c + i, &v, 16);
    }
}

// The page colours: entries 0..15 and 80..255, as {first component, count}.
constexpr std::pair<size_t, size_t> PAGE_COMPONENTS[] = {{0, 48}, {240, 528}};

}  // namespace

[[gnu::flatten]] UNTRACED void Display::fade_to_palette(const Palette& target) {
    for (int step = 0; step < FADE_STEPS; ++step) {
        step_up_to(work.data(), target.data(), work.size());
        upload_palette(256);
        pc_.wait_retrace();
    }
}

[[gnu::flatten]] UNTRACED void Display::fade_to_black() {
    for (int step = 0; step < FADE_STEPS; ++step) {
        step_down(work.data(), work.size());
        upload_palette(256);
        pc_.wait_retrace();
    }
}

[[gnu::flatten]] UNTRACED void Display::fade_page_in() {
    const Palette& reader_palette = READER_PALETTE;
    for (int step = 0; step < FADE_STEPS; ++step) {
        for (const auto& [first, count] : PAGE_COMPONENTS)
            step_up_to(work.data() + first, reader_palette.data() + first, count);
        pc_.wait_retrace();
        upload_page_colours();
    }
}

[[gnu::flatten]] UNTRACED void Display::fade_page_out() {
    for (int step = 0; step < FADE_STEPS; ++step) {
        for (const auto& [first, count] : PAGE_COMPONENTS) step_down(work.data() + first, count);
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
