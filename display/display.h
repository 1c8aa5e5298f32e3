// The banked 640x480 screen behind the moving 64 KB window, and the work palette with its fades.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace display {

constexpr uint32_t LINE_BYTES = 640;
constexpr uint32_t WINDOW_BYTES = 65536;
constexpr uint32_t VIDEO_BYTES = 327680;  // five whole windows
constexpr uint32_t VISIBLE_LINES = 480;
constexpr uint32_t VISIBLE_BYTES = LINE_BYTES * VISIBLE_LINES;  // 307200
constexpr int FADE_STEPS = 64;

// 256 entries of red, green, blue; 6-bit DAC values.
using Palette = std::array<uint8_t, 768>;

class Display {
public:
    explicit Display(platform::Pc& pc) : pc_(pc) {}

    platform::Pc& pc() { return pc_; }

    // ---- banked screen ----
    uint16_t window_step = 1;      // WindowStep: granularity units per 64 KB
    uint16_t window_position = 0;  // WindowPosition: last position given to set_window
    uint32_t window_moves = 0;     // set_window calls so far: each is a video BIOS call

    // Inline: a page draw moves the window some five hundred times.
    void set_window(uint16_t position) {
        pc_.vbe_set_window(position);
        window_position = position;
        ++window_moves;
    }
    void place_window(uint16_t k) { set_window(static_cast<uint16_t>(k * window_step)); }
    void advance_window() { set_window(static_cast<uint16_t>(window_position + window_step)); }
    void clear_window();
    // Copies length bytes to the screen from ScreenAddress start on, moving the window on each
    // time the window offset wraps (also after the last byte). Gives the window offset of the
    // next byte, where continue_screen_run goes on with the same run.
    uint16_t copy_screen_run(const uint8_t* source, uint32_t length, uint32_t start);
    uint16_t continue_screen_run(const uint8_t* source, uint32_t length, uint16_t offset);
    uint8_t* window() { return pc_.window(); }

    // ---- palette and fades ----
    Palette work{};  // WorkPalette
    void upload_palette(int count);
    void fade_to_palette(const Palette& target);
    void fade_to_black();
    void fade_page_in();  // toward the READER_PALETTE
    void fade_page_out();
    void upload_page_colours();

private:
    platform::Pc& pc_;
};

}  // namespace display
