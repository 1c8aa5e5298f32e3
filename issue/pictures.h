// The issue's 32 pictures: 16 small (120x192) and 16 large (480x128), painted by code; an
// author's PNG file pictures/small-N.png or large-N.png takes the place of picture N.
#pragma once

#include <filesystem>
#include <string>

#include "issue/canvas.h"
#include "reader/article_layout.h"

namespace issue {

Canvas paint_small_picture(int n);
// The issue's title "KORVANE" with its copper lines, in a 480x128 area at (left, top); the
// lines run across the whole canvas.
void paint_title(Canvas& c, float left, float top);
// The title's parts: its three copper lines from top across the canvas (size 1 as behind the
// title), and letters in its gold face with a drop shadow, each glyph pixel scale x scale.
void copper_lines(Canvas& c, float top, float size);
void gold_letters(Canvas& c, const std::string& text, float x0, float y0, float scale);
Canvas paint_large_picture(int n);

// The picture as it goes into the file: the author's PNG when the folder has one, else the
// painted one.
Canvas picture_art(bool large, int n, const std::filesystem::path& picture_folder);

// The DAC entries a picture may use: those that fade with the page (0..15 and 80..239).
std::span<const uint8_t> page_entries();

}  // namespace issue
