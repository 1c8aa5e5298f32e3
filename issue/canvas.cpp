/*
 * Paints pictures in floating-point colour, turns them into palette indices and back, and carries
 * them to and from PNG. The shape and text methods work out a coverage for each pixel centre and
 * pass it to blend, which clips at the edges, so shapes may hang over the canvas. Later calls
 * paint over earlier ones. The noise functions depend only on their arguments, so a picture comes
 * out the same on every run. A finished canvas goes to quantise, whose result show turns back into
 * a canvas that write_png can store.
 */
#include "issue/canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "issue/article_source.h"
#include "issue/build_error.h"
#include "reader/glyph_sheet.h"

namespace issue {

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
// Neither end nor t is clamped: t = 0 gives a, t = 1 gives b, and values outside that range
// extrapolate.
Rgb mix(Rgb a, Rgb b, float t) { return a + (b + a * -1.0f) * t; }

Rgb rgb_hex(uint32_t hex) {
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f};
}

// Any h is accepted, since only its fraction counts: -0.25 becomes 0.75, then 4.5, so sector 4
// with f = 0.5, and full s and v give {0.5, 0, 1}.
Rgb hsv(float h, float s, float v) {
    h = (h - std::floor(h)) * 6.0f;
    // The remainder is needed because a tiny negative h can round up to a whole turn, giving 6,
    // which must land in sector 0.
    const int i = static_cast<int>(h) % 6;
    const float f = h - std::floor(h);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::blend(int x, int y, Rgb c, float alpha) {
    // at() does no bounds check, so this test is what keeps the drawing methods inside pixels_.
    if (!inside(x, y) || alpha <= 0) return;
    Rgb& p = at(x, y);
    p = alpha >= 1 ? c : mix(p, c, alpha);
}

// y1 is exclusive, and a negative one means the bottom of the canvas.
void Canvas::vertical_gradient(Rgb top, Rgb bottom, int y0, int y1) {
    if (y1 < 0) y1 = height_;
    for (int y = y0; y < y1; ++y) {
        // Dividing by the row count less one lets the last row reach the bottom colour: five rows
        // get t = 0, 0.25, 0.5, 0.75 and 1. A single row takes the top colour instead of dividing
        // by zero.
        const Rgb c = mix(top, bottom, y1 - y0 > 1 ? float(y - y0) / float(y1 - y0 - 1) : 0.0f);
        for (int x = 0; x < width_; ++x) blend(x, y, c);
    }
}

// A pixel is painted when its centre lies in the half-open range: x from 1.5 to 3.5 covers pixels
// 1 and 2. Rectangles sharing an edge therefore neither overlap nor leave a gap, which would show
// at partial alpha.
void Canvas::rect(float x0, float y0, float x1, float y1, Rgb c, float alpha) {
    for (int y = static_cast<int>(std::ceil(y0 - 0.5f)); y < y1 - 0.5f; ++y)
        for (int x = static_cast<int>(std::ceil(x0 - 0.5f)); x < x1 - 0.5f; ++x)
            blend(x, y, c, alpha);
}

void Canvas::disc(float cx, float cy, float radius, Rgb c, float alpha) {
    const int x0 = static_cast<int>(std::floor(cx - radius - 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - 1));
    for (int y = y0; y <= cy + radius + 1; ++y)
        for (int x = x0; x <= cx + radius + 1; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage follows the distance from the edge: for radius 10 it is 1 up to d = 9.5,
            // one half at 10 and 0 from 10.5.
            blend(x, y, c, alpha * std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
        }
}

// radius runs to the middle of the stroke, so radius 20 with width 4 has its half-covered edges at
// 18 and 22.
void Canvas::ring(float cx, float cy, float radius, float width, Rgb c, float alpha) {
    const int x0 = static_cast<int>(std::floor(cx - radius - width));
    const int y0 = static_cast<int>(std::floor(cy - radius - width));
    for (int y = y0; y <= cy + radius + width; ++y)
        for (int x = x0; x <= cx + radius + width; ++x) {
            const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius);
            blend(x, y, c, alpha * std::clamp(width / 2 - d + 0.5f, 0.0f, 1.0f));
        }
}

void Canvas::glow(float cx, float cy, float radius, Rgb c, float alpha) {
    for (int y = static_cast<int>(cy - radius); y <= cy + radius; ++y)
        for (int x = static_cast<int>(cx - radius); x <= cx + radius; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            // The squared falloff leaves a quarter of alpha at half the radius and meets the
            // background without a visible rim.
            if (d < 1) blend(x, y, c, alpha * (1 - d) * (1 - d));
        }
}

// Each pixel is measured against the nearest point of the segment, found by projecting its centre
// onto the line.
void Canvas::line(float x0, float y0, float x1, float y1, float width, Rgb c, float alpha) {
    const float len = std::hypot(x1 - x0, y1 - y0);
    const int minx = static_cast<int>(std::min(x0, x1) - width),
              maxx = static_cast<int>(std::max(x0, x1) + width);
    const int miny = static_cast<int>(std::min(y0, y1) - width),
              maxy = static_cast<int>(std::max(y0, y1) + width);
    for (int y = miny; y <= maxy; ++y)
        for (int x = minx; x <= maxx; ++x) {
            const float px = x + 0.5f - x0, py = y + 0.5f - y0;
            float t = len > 0 ? (px * (x1 - x0) + py * (y1 - y0)) / (len * len) : 0;
            // Clamping t makes pixels beyond an end measure to that end point, which rounds the
            // caps. A segment of zero length becomes a dot.
            t = std::clamp(t, 0.0f, 1.0f);
            const float d = std::hypot(px - t * (x1 - x0), py - t * (y1 - y0));
            blend(x, y, c, alpha * std::clamp(width / 2 - d + 0.5f, 0.0f, 1.0f));
        }
}

// xy holds x, y pairs, and the last point is joined to the first. For the triangle (0,0), (10,0),
// (0,10), row 2 is cut at y = 2.5, giving crossings 0 and 7.5 and filling pixels 0 to 6.
void Canvas::polygon(std::span<const float> xy, Rgb c, float alpha) {
    const size_t n = xy.size() / 2;
    float miny = 1e9f, maxy = -1e9f;
    for (size_t i = 0; i < n; ++i) {
        miny = std::min(miny, xy[2 * i + 1]);
        maxy = std::max(maxy, xy[2 * i + 1]);
    }
    std::vector<float> xs;
    for (int y = std::max(0, static_cast<int>(miny)); y <= std::min<float>(maxy, height_ - 1);
         ++y) {
        const float sy = y + 0.5f;
        xs.clear();
        for (size_t i = 0; i < n; ++i) {
            const float ax = xy[2 * i], ay = xy[2 * i + 1];
            const float bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
            // The one-sided comparison skips horizontal edges, so by - ay is never zero here, and
            // counts a vertex shared by two edges consistently, so crossings come in pairs.
            if ((ay <= sy) != (by <= sy)) xs.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = static_cast<int>(std::ceil(xs[i] - 0.5f)); x < xs[i + 1] - 0.5f; ++x)
                blend(x, y, c, alpha);
    }
}

void Canvas::text(const std::string& s, float x, float y, float scale, Rgb c, float alpha) {
    for (size_t i = 0; i < s.size(); ++i) {
        const int code = glyph_code_of(s[i]);
        // Skips spaces and the -1 for characters the font lacks. The position comes from i, so a
        // skipped character still takes its 8 columns, in step with text_width.
        if (code <= ' ') continue;
        for (int gy = 0; gy < reader::GLYPH_HEIGHT; ++gy)
            for (int gx = 0; gx < reader::GLYPH_WIDTH; ++gx)
                if (reader::glyph_ink(code, gx, gy))
                    rect(x + (8.0f * i + gx) * scale, y + gy * scale,
                         x + (8.0f * i + gx + 1) * scale, y + (gy + 1) * scale, c, alpha);
    }
}

// Relies on unsigned wraparound. Changing a constant changes all the noise built on it.
float hash01(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(h & 0xFFFFFF) / float(0x1000000);
}

float value_noise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    // Going through int32_t matters, as converting a negative float straight to unsigned is
    // undefined. Cell -1 then wraps to the largest value, and ix + 1 wraps back to 0, so the noise
    // stays continuous across zero.
    const auto ix = static_cast<uint32_t>(static_cast<int32_t>(fx));
    const auto iy = static_cast<uint32_t>(static_cast<int32_t>(fy));
    float tx = x - fx, ty = y - fy;
    // This easing has zero slope at both ends, which hides creases along the cell borders.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    const float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Needs at least one octave, or the final division is 0 / 0. Dividing by norm keeps the range:
// three octaves weigh 0.5 + 0.25 + 0.125 = 0.875.
float fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * value_noise(x, y, seed + i * 101);
        norm += amp;
        // A factor slightly off 2 keeps the lattice points of successive octaves from lining up.
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Expects at least one entry. The palette holds three values of 0..63 per entry, so colours are
// scaled by 63 before they are compared.
Indexed quantise(const Canvas& canvas, const display::Palette& palette,
                 std::span<const uint8_t> entries, bool dither) {
    const int w = canvas.width(), h = canvas.height();
    Indexed out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    // Nearest entry for each colour at the DAC's 6-bit precision, found once.
    std::vector<int16_t> nearest(64 * 64 * 64, -1);
    auto lookup = [&](int r, int g, int b) -> uint8_t {
        // Slots are int16_t so that -1 can mark a colour not yet looked up beside the entries
        // 0..255.
        int16_t& slot = nearest[(r * 64 + g) * 64 + b];
        if (slot < 0) {
            long best = -1;
            for (uint8_t e : entries) {
                const long dr = palette[3 * e] - r, dg = palette[3 * e + 1] - g,
                           db = palette[3 * e + 2] - b;
                // Green errors weigh most and blue least: 2 steps off costs 16 in green but 8 in
                // blue. On a tie the entry listed first wins.
                const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (best < 0 || d < best) {
                    best = d;
                    slot = e;
                }
            }
        }
        return static_cast<uint8_t>(slot);
    };
    // Pixel x uses slot x + 1. The spare slot at each end takes error pushed past the border,
    // which is never read.
    std::vector<Rgb> row(w + 2), next(w + 2);  // error carried, in 0..63 units
    for (int y = 0; y < h; ++y) {
        std::fill(next.begin(), next.end(), Rgb{});
        const bool ltr = (y % 2) == 0;
        for (int i = 0; i < w; ++i) {
            const int x = ltr ? i : w - 1 - i;
            const Rgb src = canvas.at(x, y) * 63.0f;
            const Rgb want = dither ? src + row[x + 1] : src;
            auto level = [](float v) {
                // Carried error can push a value outside 0..63, and the clamp keeps the table
                // index valid.
                return std::clamp(static_cast<int>(std::lround(v)), 0, 63);
            };
            const uint8_t e = lookup(level(want.r), level(want.g), level(want.b));
            out.pixels[static_cast<size_t>(y) * w + x] = e;
            if (!dither) continue;
            // Measured from the unclamped want, so what clamping cut off is carried on too. With
            // want 40 and entry 36, the error 4 is damped to 3.6 and 1.575 of it goes to the next
            // pixel.
            Rgb err{want.r - palette[3 * e], want.g - palette[3 * e + 1],
                    want.b - palette[3 * e + 2]};
            // damp the carried error a little so flat areas do not crawl
            err = err * 0.9f;
            // The weights mirror with the direction, so the 7/16 share goes to a pixel not yet
            // visited.
            const int fwd = ltr ? 1 : -1;
            row[x + 1 + fwd] = row[x + 1 + fwd] + err * (7.0f / 16);
            next[x + 1 - fwd] = next[x + 1 - fwd] + err * (3.0f / 16);
            next[x + 1] = next[x + 1] + err * (5.0f / 16);
            next[x + 1 + fwd] = next[x + 1 + fwd] + err * (1.0f / 16);
        }
        // The error gathered for the line below becomes current; the used row is cleared at the
        // top of the loop.
        std::swap(row, next);
    }
    return out;
}

Canvas show(const Indexed& image, const display::Palette& palette) {
    Canvas c(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t e = image.pixels[static_cast<size_t>(y) * image.width + x];
            c.at(x, y) = {palette[3 * e] / 63.0f, palette[3 * e + 1] / 63.0f,
                          palette[3 * e + 2] / 63.0f};
        }
    return c;
}

Canvas read_png(const std::filesystem::path& path, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw BuildError(path.string() + ": cannot read the PNG picture (" + image.message + ")");
    if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height) {
        // A successful begin holds libpng state that this early exit must release. The finishing
        // call below releases it itself.
        png_image_free(&image);
        throw BuildError(path.string() + ": the picture is " + std::to_string(image.width) + "x" +
                         std::to_string(image.height) + " pixels, it must be " +
                         std::to_string(width) + "x" + std::to_string(height));
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it; libpng converts other pixel formats
    // to this one.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        throw BuildError(path.string() + ": cannot read the PNG picture (" + image.message + ")");
    Canvas c(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 3];
            c.at(x, y) = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
        }
    return c;
}

void write_png(const std::filesystem::path& path, const Canvas& canvas) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(static_cast<size_t>(canvas.width()) * canvas.height() * 3);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Rgb c = canvas.at(x, y);
            uint8_t* p = &bytes[(static_cast<size_t>(y) * canvas.width() + x) * 3];
            // Clamping comes first because converting an out-of-range float to a byte is
            // undefined. Adding 0.5 rounds: 0.5 becomes 128 and 1.0 becomes 255.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
        }
    png_alloc_size_t size = 0;
    std::vector<uint8_t> png;
    // This first pass only measures the encoded size. If it fails, png stays empty and the test
    // below throws.
    if (png_image_write_get_memory_size(image, size, 0, bytes.data(), 0, nullptr)) png.resize(size);
    if (png.empty() ||
        !png_image_write_to_memory(&image, png.data(), &size, 0, bytes.data(), 0, nullptr))
        throw BuildError(path.string() + ": cannot make the PNG picture");
    // Reached only once encoding has succeeded, so a failure there leaves an existing file
    // untouched.
    write_file(path, png.data(), size);
}

}  // namespace issue
