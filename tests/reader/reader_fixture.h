// Shared pieces of the reader tests: packing planes, a flat 640-wide reference drawing of pages
// and pictures, and the reader's pieces on a stand-in PC with a given window granularity.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "display/display.h"
#include "display/screen_cache.h"
#include "reader/glyph_sheet.h"
#include "reader/page_renderer.h"
#include "reader/reader_state.h"
#include "tests/support/test_pc.h"

namespace reader_test {

constexpr uint8_t SENTINEL = 0xA5;

// Run-length items for a whole plane: runs of 256 or of 1..127 equal bytes, literals for single
// bytes below 128.
inline std::vector<uint8_t> pack(const std::vector<uint8_t>& plane) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < plane.size();) {
        size_t n = 1;
        while (i + n < plane.size() && plane[i + n] == plane[i] && n < 256) ++n;
        if (n < 256) n = std::min<size_t>(n, 127);
        if (n == 1 && plane[i] < 0x80) {
            out.push_back(plane[i]);
        } else {
            out.push_back(n == 256 ? 0x80 : static_cast<uint8_t>(0x80 + n));
            out.push_back(plane[i]);
        }
        i += n;
    }
    return out;
}

// The whole video memory as a flat image, filled with SENTINEL, to draw the expected result in.
using Flat = std::vector<uint8_t>;
inline Flat sentinel_image() { return Flat(display::VIDEO_BYTES, SENTINEL); }

// Page p drawn into the flat image by plain 640-wide addressing.
inline void draw_page_flat(Flat& flat, const reader::ReaderData& data, uint16_t p) {
    for (int r = 0; r < reader::PAGE_ROWS; ++r) {
        for (int c = 0; c < reader::PAGE_COLUMNS; ++c) {
            const int cell = reader::PAGE_CELLS * p + reader::PAGE_COLUMNS * r + c;
            const unsigned g = data.char_plane[cell] < 128 ? data.char_plane[cell] : 0;
            const uint8_t colour = data.colour_plane[cell];
            for (int j = 0; j < 16; ++j) {
                for (int i = 0; i < 8; ++i) {
                    const bool ink = reader::glyph_ink(static_cast<int>(g), i, j);
                    flat[640 * (16 * r + j) + 8 * c + i] = ink ? colour : 0;
                }
            }
        }
    }
}

inline void draw_picture_flat(Flat& flat, const std::vector<uint8_t>& picture, int width,
                              int height, int row, int column) {
    const size_t start = 10240 * row + 8 * column;
    for (int j = 0; j < height; ++j) {
        std::copy_n(picture.begin() + width * j, width, flat.begin() + start + 640 * j);
    }
}

// The display, the reader's data and a screen cache on a stand-in PC whose window granularity
// is granularity_kb.
struct ReaderPc {
    explicit ReaderPc(uint16_t granularity_kb = 64)
        : test_pc(profile(granularity_kb)),
          screen(*test_pc.pc),
          reader_data(std::make_unique<reader::ReaderData>()) {
        screen.window_step = static_cast<uint16_t>(64 / granularity_kb);
        pc().vbe_set_mode(0x101);
    }
    static platform::MachineProfile profile(uint16_t granularity_kb) {
        platform::MachineProfile p;
        p.granularity = granularity_kb;
        return p;
    }
    platform::Pc& pc() { return *test_pc.pc; }
    display::Display& display() { return screen; }
    reader::ReaderData& data() { return *reader_data; }

    // Fills all five windows of video memory with SENTINEL through the window.
    void fill_video(uint8_t value = SENTINEL) {
        for (uint16_t k = 0; k < 5; ++k) {
            display().place_window(k);
            std::memset(display().window(), value, display::WINDOW_BYTES);
        }
    }
    Flat video() const {
        const uint8_t* v = test_pc.pc->video_memory();
        return Flat(v, v + display::VIDEO_BYTES);
    }

    test_support::TestPc test_pc;
    display::Display screen;
    std::unique_ptr<reader::ReaderData> reader_data;
    display::EmsCache cache;
};

// The first address where two images differ, or -1.
inline long first_difference(const Flat& a, const Flat& b) {
    const auto m = std::mismatch(a.begin(), a.end(), b.begin());
    return m.first == a.end() ? -1 : static_cast<long>(m.first - a.begin());
}

}  // namespace reader_test
