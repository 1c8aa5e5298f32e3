// The reader's font: 128 glyphs of 8x16 pixels, one byte (0 background, 1 ink) per pixel.
// Glyph g lies at sheet columns 8 * (g % 64) .. + 7 and sheet lines 16 * (g / 64) .. + 15.
#pragma once

#include <array>
#include <cstdint>

namespace reader {

constexpr int GLYPH_SHEET_WIDTH = 640;
constexpr int GLYPH_SHEET_LINES = 32;
constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;

extern const std::array<uint8_t, GLYPH_SHEET_WIDTH * GLYPH_SHEET_LINES> GLYPH_SHEET;

// Ink of glyph code g (0..127) at glyph column x (0..7), glyph line y (0..15).
inline bool glyph_ink(int g, int x, int y) {
    return GLYPH_SHEET[(GLYPH_HEIGHT * (g / 64) + y) * GLYPH_SHEET_WIDTH + GLYPH_WIDTH * (g % 64) +
                       x] != 0;
}

// Whether code (any byte) is a glyph with ink: codes 128 and up, and glyphs left empty, show
// as blank cells.
inline bool glyph_shows(uint8_t code) {
    if (code >= 128) return false;
    for (int y = 0; y < GLYPH_HEIGHT; ++y)
        for (int x = 0; x < GLYPH_WIDTH; ++x)
            if (glyph_ink(code, x, y)) return true;
    return false;
}

}  // namespace reader
