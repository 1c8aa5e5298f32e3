// Drawing one page of the loaded article into screen lines 0..399: 25 rows of 80 cells, each an
// 8x16 glyph of the glyph sheet with its ink in the cell's colour and its background colour 0.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "reader/glyph_sheet.h"
#include "reader/reader_state.h"

namespace reader {

// A cell is one glyph, 8 x 16 pixels: a row of the page is 16 screen lines.
constexpr uint32_t ROW_BYTES = display::LINE_BYTES * GLYPH_HEIGHT;  // 10240

// The ways of drawing the rows of cells that lie wholly in one window; every way gives the same
// pixels. avx512: AVX-512 with byte permutes, 64 pixels at a time.
enum class CellPath { plain, avx512 };
bool supported(CellPath path);  // whether this CPU (and build) has the path

// Draws page p (0..PageCount-1) from the CharPlane and the ColourPlane; leaves the window at
// window 3. Without a path, by the widest this CPU has.
void render_page(display::Display& display, const ReaderData& data, uint16_t p);
void render_page(display::Display& display, const ReaderData& data, uint16_t p, CellPath path);

}  // namespace reader
