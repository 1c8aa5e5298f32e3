// Drawing in full colour for the issue's artwork, and the step to palette indices: each
// picture is painted on a Canvas, then quantised with error diffusion to a set of DAC entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "display/display.h"

namespace issue {

struct Rgb {
    float r = 0, g = 0, b = 0;  // 0..1 each, as on the monitor
};

Rgb operator+(Rgb a, Rgb b);
Rgb operator*(Rgb a, float k);
Rgb mix(Rgb a, Rgb b, float t);
Rgb rgb_hex(uint32_t hex);           // 0xRRGGBB
Rgb hsv(float h, float s, float v);  // h in turns (0..1)

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {});
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    Rgb at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Covers pixel (x, y) with colour c at opacity alpha (clipped at the edges).
    void blend(int x, int y, Rgb c, float alpha = 1.0f);
    void vertical_gradient(Rgb top, Rgb bottom, int y0 = 0, int y1 = -1);
    void rect(float x0, float y0, float x1, float y1, Rgb c, float alpha = 1.0f);
    // Filled circle with a soft edge one pixel wide.
    void disc(float cx, float cy, float radius, Rgb c, float alpha = 1.0f);
    void ring(float cx, float cy, float radius, float width, Rgb c, float alpha = 1.0f);
    // A glow: opacity falls from alpha at the centre to 0 at radius.
    void glow(float cx, float cy, float radius, Rgb c, float alpha = 1.0f);
    void line(float x0, float y0, float x1, float y1, float width, Rgb c, float alpha = 1.0f);
    // Filled polygon (even-odd rule, pixel centres).
    void polygon(std::span<const float> xy, Rgb c, float alpha = 1.0f);
    // Text in the reader's glyphs, each glyph pixel drawn as a scale x scale block (letters
    // lower or upper case alike; other characters of the font as they are).
    void text(const std::string& s, float x, float y, float scale, Rgb c, float alpha = 1.0f);
    static float text_width(const std::string& s, float scale) { return 8.0f * scale * s.size(); }

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// Smooth value noise in 0..1 and its fractal sum over octaves.
float value_noise(float x, float y, uint32_t seed);
float fbm(float x, float y, int octaves, uint32_t seed);
// A deterministic random number in 0..1 for (a, b, seed).
float hash01(uint32_t a, uint32_t b, uint32_t seed);

// Indices into the palette, one byte per pixel, lines top to bottom.
struct Indexed {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Nearest palette entries among the given ones, with serpentine Floyd-Steinberg diffusion.
Indexed quantise(const Canvas& canvas, const display::Palette& palette,
                 std::span<const uint8_t> entries, bool dither = true);

// What an indexed image looks like through the palette.
Canvas show(const Indexed& image, const display::Palette& palette);

// PNG in and out (8-bit RGB). read_png throws BuildError when the file cannot be read or is not
// width x height.
Canvas read_png(const std::filesystem::path& path, int width, int height);
void write_png(const std::filesystem::path& path, const Canvas& canvas);

}  // namespace issue
