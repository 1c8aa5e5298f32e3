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

// Each glyph's lines as 8 bytes, 0xFF where the sheet has ink, made once from the sheet: a line
// of a cell is then its colour in every byte, masked.
struct GlyphMasks {
    uint64_t lines[128][GLYPH_HEIGHT];
};

const GlyphMasks& glyph_masks() {
    static const GlyphMasks masks = [] {
        GlyphMasks m{};
        for (int g = 0; g < 128; ++g)
            for (int y = 0; y < GLYPH_HEIGHT; ++y)
                for (int x = 0; x < GLYPH_WIDTH; ++x)
                    if (glyph_ink(g, x, y)) m.lines[g][y] |= uint64_t{0xFF} << (8 * x);
        return m;
    }();
    return masks;
}

// The lines of glyph code b; codes of 128 or more are drawn as glyph 0.
const uint64_t* glyph_of(const GlyphMasks& masks, uint8_t b) {
    return masks.lines[b < 128 ? b : 0];
}

// A colour in each of 8 bytes.
inline uint64_t spread(uint8_t colour) { return colour * 0x0101010101010101ull; }

// The rows of a band that lies wholly in the current window, from the row at window offset o:
// each cell's 16 lines a load, a mask and a store.
UNTRACED void draw_rows(uint8_t* out, const uint8_t* codes, const uint8_t* colours, int rows,
                        const GlyphMasks& masks) {
    for (int cell = 0; cell < rows * PAGE_COLUMNS; ++cell) {
        uint8_t* p = out + ROW_BYTES * (cell / PAGE_COLUMNS) + GLYPH_WIDTH * (cell % PAGE_COLUMNS);
        const uint64_t* glyph = glyph_of(masks, codes[cell]);
        const uint64_t colour = spread(colours[cell]);
#pragma GCC unroll 16
        for (int j = 0; j < GLYPH_HEIGHT; ++j) {
            const uint64_t pixels = glyph[j] & colour;
            std::memcpy(p + display::LINE_BYTES * j, &pixels, GLYPH_WIDTH);
        }
    }
}

// A cell of a straddling row whose lower window is lower: the window is put back to the lower
// window at the start of the cell and moved to the upper one where the cell's pixels reach it,
// by the per-pixel wrap test and the per-line carry test on the 16-bit window offset. A line
// that does not wrap inside is put at once, the window moved after it if its last pixel wraps.
// in_upper says where the window is, from one cell of the row to the next.
[[gnu::flatten]] UNTRACED void draw_straddling_cell(display::Display& display, uint16_t lower,
                                                    uint16_t o, const uint64_t* glyph,
                                                    uint64_t colour, bool& in_upper) {
    if (in_upper) {
        display.place_window(lower);
        in_upper = false;
    }
    uint8_t* window = display.window();
    auto to_upper = [&] {
        display.place_window(static_cast<uint16_t>(lower + 1));
        in_upper = true;
        window = display.window();
    };
    uint16_t line_start = o;
    for (int j = 0; j < GLYPH_HEIGHT; ++j) {
        const uint64_t pixels = glyph[j] & colour;
        if (line_start + GLYPH_WIDTH <= 0x10000) {
            std::memcpy(window + line_start, &pixels, GLYPH_WIDTH);
            if (line_start + GLYPH_WIDTH == 0x10000) to_upper();
        } else {
            uint16_t offset = line_start;
            for (int i = 0; i < GLYPH_WIDTH; ++i) {
                window[offset] = static_cast<uint8_t>(pixels >> (8 * i));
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
    const GlyphMasks& masks = glyph_masks();
    bool in_upper = false;  // a straddling row's window is its upper one
    for (const Band& band : BANDS) {
        const int first = PAGE_COLUMNS * band.first_row;
        if (!band.straddling) {
            display.place_window(band.window);
            in_upper = false;
            const uint32_t o = (ROW_BYTES * band.first_row) % display::WINDOW_BYTES;
            draw_rows(display.window() + o, codes + first, colours + first,
                      band.last_row - band.first_row + 1, masks);
            continue;
        }
        for (int c = 0; c < PAGE_COLUMNS; ++c) {
            const uint16_t o = static_cast<uint16_t>(ROW_BYTES * band.first_row + GLYPH_WIDTH * c);
            draw_straddling_cell(display, band.window, o, glyph_of(masks, codes[first + c]),
                                 spread(colours[first + c]), in_upper);
        }
    }
}

}  // namespace reader
