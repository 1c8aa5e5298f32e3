#include "reader/page_renderer.h"

#include <cstring>

#include "platform/untraced.h"

namespace reader {

namespace {

// The page in seven bands: runs of rows wholly inside one window, and between them the three
// rows that hold a window boundary.
struct Band {
    int first_row, last_row;
    uint16_t window;  // the window of the band, or the lower window of a straddling row
    bool straddling;
};

constexpr Band BANDS[] = {
    {0, 5, 0, false},   {6, 6, 0, true},   {7, 11, 1, false},  {12, 12, 1, true},
    {13, 18, 2, false}, {19, 19, 2, true}, {20, 24, 3, false},
};

// The top-left sheet byte of glyph code b; codes of 128 or more are drawn as glyph 0.
const uint8_t* glyph_of(uint8_t b) {
    const unsigned g = b < 128 ? b : 0;
    return GLYPH_SHEET.data() + GLYPH_SHEET_WIDTH * GLYPH_HEIGHT * (g / 64) +
           GLYPH_WIDTH * (g % 64);
}

// The 8 pixels of a glyph line, its 8 sheet bytes taken at once: every byte that is not 0
// becomes 1, then times the colour.
inline uint64_t line_pixels(const uint8_t* sheet_line, uint8_t colour) {
    constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
    uint64_t sheet;
    std::memcpy(&sheet, sheet_line, GLYPH_WIDTH);
    const uint64_t ink = (((sheet & LOW_SEVEN) + LOW_SEVEN) | sheet) & HIGH_BITS;
    return (ink >> 7) * colour;
}

// A cell of a row that lies wholly in the current window, at window offset o.
[[gnu::flatten]] UNTRACED void draw_cell(uint8_t* window, uint16_t o, const uint8_t* glyph,
                                         uint8_t colour) {
    for (int j = 0; j < GLYPH_HEIGHT; ++j) {
        const uint64_t pixels = line_pixels(glyph + GLYPH_SHEET_WIDTH * j, colour);
        std::memcpy(window + o + display::LINE_BYTES * j, &pixels, GLYPH_WIDTH);
    }
}

// A cell of a straddling row whose lower window is lower: the window is put back to the lower
// window at the start of the cell and moved to the upper one where the cell's pixels reach it,
// by the per-pixel wrap test and the per-line carry test on the 16-bit window offset. A line
// that does not wrap inside is put at once, the window moved after it if its last pixel wraps.
[[gnu::flatten]] UNTRACED void draw_straddling_cell(display::Display& display, uint16_t lower,
                                                    uint16_t o, const uint8_t* glyph,
                                                    uint8_t colour) {
    if (display.window_advanced) {
        display.place_window(lower);
        display.window_advanced = false;
    }
    uint8_t* window = display.window();
    auto to_upper = [&] {
        display.place_window(static_cast<uint16_t>(lower + 1));
        display.window_advanced = true;
        window = display.window();
    };
    uint16_t line_start = o;
    for (int j = 0; j < GLYPH_HEIGHT; ++j) {
        const uint8_t* in = glyph + GLYPH_SHEET_WIDTH * j;
        if (line_start + GLYPH_WIDTH <= 0x10000) {
            const uint64_t pixels = line_pixels(in, colour);
            std::memcpy(window + line_start, &pixels, GLYPH_WIDTH);
            if (line_start + GLYPH_WIDTH == 0x10000) to_upper();
        } else {
            uint16_t offset = line_start;
            for (int i = 0; i < GLYPH_WIDTH; ++i) {
                window[offset] = in[i] != 0 ? colour : 0;
                ++offset;
                if (offset == 0) to_upper();
            }
        }
        if (line_start + display::LINE_BYTES > 0xFFFF) to_upper();
        line_start = static_cast<uint16_t>(line_start + display::LINE_BYTES);
    }
}

}  // namespace

// Every cell of the page, whatever the input: the loops are kept out of the fuzzer's
// comparison tracing (the choice of glyph for a code keeps it).
UNTRACED void render_page(display::Display& display, const ReaderData& data, uint16_t p) {
    const uint8_t* codes = data.char_plane.data() + PAGE_CELLS * p;
    const uint8_t* colours = data.colour_plane.data() + PAGE_CELLS * p;
    for (const Band& band : BANDS) {
        if (!band.straddling) {
            display.place_window(band.window);
            display.window_advanced = false;
        }
        uint8_t* const window = band.straddling ? nullptr : display.window();
        for (int r = band.first_row; r <= band.last_row; ++r) {
            for (int c = 0; c < PAGE_COLUMNS; ++c) {
                const int cell = PAGE_COLUMNS * r + c;
                const uint16_t o = static_cast<uint16_t>(ROW_BYTES * r + GLYPH_WIDTH * c);
                const uint8_t* glyph = glyph_of(codes[cell]);
                if (band.straddling) {
                    draw_straddling_cell(display, band.window, o, glyph, colours[cell]);
                } else {
                    draw_cell(window, o, glyph, colours[cell]);
                }
            }
        }
    }
}

}  // namespace reader
