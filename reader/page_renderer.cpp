#include "reader/page_renderer.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"
#include "platform/untraced.h"

namespace reader {

namespace {

// The page in seven bands: runs of rows wholly inside one window, and between them the three
// rows that hold a window boundary.
struct Band {
    int first_row, last_row;
    uint16_t window;  // the window of the band, or the lower window of a straddling row
    bool straddling;
    uint8_t upper_moves[PAGE_COLUMNS];  // of each cell of a straddling row
};

// How many times a cell of a straddling row at window offset o moves the window to the upper
// one: for each of its lines, where a pixel's 16-bit window offset wraps to 0 (the line's last
// pixel included), and where the offset of the line below carries past the window.
constexpr int upper_moves(uint16_t o) {
    int moves = 0;
    uint32_t line_start = o;
    for (int j = 0; j < GLYPH_HEIGHT; ++j) {
        if (line_start + GLYPH_WIDTH >= 0x10000) ++moves;
        if (line_start + display::LINE_BYTES > 0xFFFF) ++moves;
        line_start = (line_start + display::LINE_BYTES) & 0xFFFF;
    }
    return moves;
}

constexpr Band straddling_band(int row, uint16_t lower) {
    Band band{row, row, lower, true, {}};
    for (int c = 0; c < PAGE_COLUMNS; ++c)
        band.upper_moves[c] = static_cast<uint8_t>(
            upper_moves(static_cast<uint16_t>(ROW_BYTES * row + GLYPH_WIDTH * c)));
    return band;
}

constexpr Band BANDS[] = {
    {0, 5, 0, false, {}},   straddling_band(6, 0),  {7, 11, 1, false, {}},  straddling_band(12, 1),
    {13, 18, 2, false, {}}, straddling_band(19, 2), {20, 24, 3, false, {}},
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

// Rows of cells from out on, a row's lines LINE_BYTES apart and the rows ROW_BYTES apart (a band
// inside the window, or a row drawn beside the screen): each cell's 16 lines a load, a mask and
// a store.
UNTRACED void draw_rows_plain(uint8_t* out, const uint8_t* codes, const uint8_t* colours,
                              int rows) {
    const GlyphMasks& masks = glyph_masks();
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

#if defined(__x86_64__)
#define KORVANE_AVX512_CELLS 1
#define AVX512_CELLS __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Each glyph's line y as one byte, bit x set where column x has ink, the 128 glyphs of a line
// side by side: a line of 64 cells is then one byte permute of their codes.
struct GlyphLineBits {
    alignas(64) uint8_t line[GLYPH_HEIGHT][128];
};

const GlyphLineBits& glyph_line_bits() {
    static const GlyphLineBits bits = [] {
        GlyphLineBits b{};
        for (int g = 0; g < 128; ++g)
            for (int y = 0; y < GLYPH_HEIGHT; ++y)
                for (int x = 0; x < GLYPH_WIDTH; ++x)
                    if (glyph_ink(g, x, y)) b.line[y][g] |= static_cast<uint8_t>(1u << x);
        return b;
    }();
    return bits;
}

constexpr int GROUPS = PAGE_COLUMNS / 8;  // 8 cells, 64 pixels of a line

// The same rows 64 pixels at a time: for each row, the ink bytes of its 16 lines looked up for
// all 80 cells by byte permutes (codes of 128 or more as glyph 0); then each line of 8 cells is
// their colours spread over 64 bytes, kept where the 64 ink bits are set, one store.
UNTRACED AVX512_CELLS void draw_rows_avx512(uint8_t* out, const uint8_t* codes,
                                            const uint8_t* colours, int rows) {
    const GlyphLineBits& bits = glyph_line_bits();
    alignas(64) uint8_t spread_index[64];
    for (int b = 0; b < 64; ++b) spread_index[b] = static_cast<uint8_t>(b / 8);
    const __m512i to_pixels = _mm512_load_si512(spread_index);
    alignas(64) uint8_t ink[GLYPH_HEIGHT][128];
    for (int r = 0; r < rows;
         ++r, out += ROW_BYTES, codes += PAGE_COLUMNS, colours += PAGE_COLUMNS) {
        __m512i first = _mm512_loadu_si512(codes);
        __m512i rest = _mm512_maskz_loadu_epi8(0xFFFF, codes + 64);
        first = _mm512_maskz_mov_epi8(~_mm512_movepi8_mask(first), first);
        rest = _mm512_maskz_mov_epi8(~_mm512_movepi8_mask(rest), rest);
        for (int j = 0; j < GLYPH_HEIGHT; ++j) {
            const __m512i low = _mm512_load_si512(bits.line[j]);
            const __m512i high = _mm512_load_si512(bits.line[j] + 64);
            _mm512_store_si512(ink[j], _mm512_permutex2var_epi8(low, first, high));
            _mm512_store_si512(ink[j] + 64, _mm512_permutex2var_epi8(low, rest, high));
        }
        __m512i colour[GROUPS];
        for (int g = 0; g < GROUPS; ++g) {
            uint64_t eight;
            std::memcpy(&eight, colours + 8 * g, 8);
            colour[g] =
                _mm512_shuffle_epi8(_mm512_set1_epi64(static_cast<long long>(eight)), to_pixels);
        }
        for (int j = 0; j < GLYPH_HEIGHT; ++j) {
            uint8_t* line = out + display::LINE_BYTES * j;
            for (int g = 0; g < GROUPS; ++g) {
                uint64_t set;
                std::memcpy(&set, ink[j] + 8 * g, 8);
                _mm512_storeu_si512(line + 64 * g, _mm512_maskz_mov_epi8(set, colour[g]));
            }
        }
    }
}
#endif

using DrawRows = void (*)(uint8_t*, const uint8_t*, const uint8_t*, int);

DrawRows draw_rows_of(CellPath path) {
#ifdef KORVANE_AVX512_CELLS
    if (path == CellPath::avx512 && supported(path)) return draw_rows_avx512;
#endif
    return draw_rows_plain;
}

// A straddling row, drawn whole from where the lower window holds its start: the card's memory
// holds the upper window's bytes right after the lower one's, so its 16 lines land as the two
// windows would take them. The window moves as cell after cell has moved it: each cell puts the
// lower window back if the upper one is in place, then moves to the upper one as often as its
// lines carry or wrap past the window.
UNTRACED void draw_straddling_row(display::Display& display, const Band& band, const uint8_t* codes,
                                  const uint8_t* colours, DrawRows draw_rows) {
    draw_rows(display.window() + ROW_BYTES * band.first_row % display::WINDOW_BYTES, codes, colours,
              1);
    bool in_upper = false;
    for (int c = 0; c < PAGE_COLUMNS; ++c) {
        if (in_upper) {
            display.place_window(band.window);
            in_upper = false;
        }
        for (int m = 0; m < band.upper_moves[c]; ++m) {
            display.place_window(static_cast<uint16_t>(band.window + 1));
            in_upper = true;
        }
    }
}

}  // namespace

bool supported(CellPath path) {
    switch (path) {
        case CellPath::plain: return true;
        case CellPath::avx512:
#ifdef KORVANE_AVX512_CELLS
            return platform::cpu_has_avx512_byte_permutes();
#else
            return false;
#endif
    }
    return false;
}

void render_page(display::Display& display, const ReaderData& data, uint16_t p) {
    static const CellPath widest = supported(CellPath::avx512) ? CellPath::avx512 : CellPath::plain;
    render_page(display, data, p, widest);
}

// Every cell of the page, whatever the input: the loops are kept out of the fuzzer's
// comparison tracing (the choice of glyph for a code keeps it).
UNTRACED void render_page(display::Display& display, const ReaderData& data, uint16_t p,
                          CellPath path) {
    const DrawRows draw_rows = draw_rows_of(path);
    const uint8_t* codes = data.char_plane.data() + PAGE_CELLS * p;
    const uint8_t* colours = data.colour_plane.data() + PAGE_CELLS * p;
    for (const Band& band : BANDS) {
        const int first = PAGE_COLUMNS * band.first_row;
        if (!band.straddling) {
            display.place_window(band.window);
            const uint32_t o = (ROW_BYTES * band.first_row) % display::WINDOW_BYTES;
            draw_rows(display.window() + o, codes + first, colours + first,
                      band.last_row - band.first_row + 1);
        } else {
            draw_straddling_row(display, band, codes + first, colours + first, draw_rows);
        }
    }
}

}  // namespace reader
