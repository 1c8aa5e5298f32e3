/*
 * Paints the issue's small and large pictures by code, unless a PNG of the same number takes a
 * picture's place. picture_art makes that choice, and the two numbered switches lead to one
 * painter per picture. A painter starts from a fresh canvas and works from back to front, so the
 * order of its calls decides what covers what. Randomness comes from hash01 and the noise
 * functions with fixed seeds, which keeps the pictures repeatable. The title pieces (copper_lines,
 * gold_letters, paint_title) draw on a canvas the caller passes in, and page_entries lists palette
 * entries.
 */
#include "issue/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "display/palettes.h"
#include "issue/article_source.h"
#include "reader/glyph_sheet.h"

namespace issue {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

// A canvas the size of a small or a large picture.
Canvas small_canvas(Rgb fill = {}) {
    return Canvas(reader::SMALL_PICTURE_WIDTH, reader::SMALL_PICTURE_HEIGHT, fill);
}
Canvas large_canvas(Rgb fill = {}) {
    return Canvas(reader::LARGE_PICTURE_WIDTH, reader::LARGE_PICTURE_HEIGHT, fill);
}

// Stars of random brightness; some with a soft halo.
void stars(Canvas& c, int count, uint32_t seed, float max_y = 1.0f) {
    // Star i depends on i and the seed alone, so raising count adds stars without moving the
    // earlier ones. max_y is the share of the height, from the top, that may hold stars.
    for (int i = 0; i < count; ++i) {
        const float x = hash01(i, 1, seed) * c.width();
        const float y = hash01(i, 2, seed) * c.height() * max_y;
        const float b = 0.3f + 0.7f * hash01(i, 3, seed);
        const Rgb tint = mix(rgb_hex(0xffffff), hsv(hash01(i, 4, seed), 0.4f, 1), 0.4f);
        c.blend(static_cast<int>(x), static_cast<int>(y), tint * b);
        // b passes 0.9 when its hash is above about 0.857, so roughly one star in seven gets a
        // halo.
        if (b > 0.9f) c.glow(x + 0.5f, y + 0.5f, 3, tint, 0.5f);
    }
}

// A ridge line: heights along x from fractal noise.
void mountains(Canvas& c, float base, float height, float scale, uint32_t seed, Rgb top,
               Rgb bottom) {
    for (int x = 0; x < c.width(); ++x) {
        // The noise is read along the fixed row 0.5, which gives one height per column. With base
        // 110 and height 34, noise of 0 puts the ridge at row 110 and noise of 1 at row 76; a
        // larger scale makes the peaks narrower.
        const float n = fbm(x * scale, 0.5f, 5, seed);
        const float ridge = base - height * n;
        // The fill reaches the foot of the canvas, so whatever stands in front has to be painted
        // afterwards. The max keeps the loop off negative rows when a ridge rises above the top
        // edge.
        for (int y = std::max(0, static_cast<int>(ridge)); y < c.height(); ++y)
            c.blend(x, y,
                    mix(top, bottom, std::clamp((y - ridge) / (c.height() - ridge), 0.f, 1.f)));
    }
}

void mirror_water(Canvas& c, int horizon, Rgb tint, uint32_t seed) {
    // Row horizon + depth takes its colours from row horizon - 1 - depth: with horizon 118, row
    // 120 reads row 115. The rows read lie above the horizon and are not changed here, so the
    // scene above must be finished before the call. It overwrites everything from the horizon
    // down.
    for (int y = horizon; y < c.height(); ++y) {
        const int depth = y - horizon;
        for (int x = 0; x < c.width(); ++x) {
            // The sideways shift is up to about 1.5 pixels at the horizon and grows by 5% of that
            // a row, so at depth 40 it reaches about 4.5. The clamp below holds the shifted column
            // inside the canvas.
            const float wobble =
                3 * (value_noise(x * 0.05f, y * 0.6f, seed) - 0.5f) * (1 + depth * 0.05f);
            const int sx = std::clamp(static_cast<int>(x + wobble), 0, c.width() - 1);
            // Water deeper than the scene above it is high would mirror rows above the canvas; the
            // clamp repeats row 0 instead.
            const int sy = std::clamp(horizon - 1 - depth, 0, c.height() - 1);
            // The tint grows from 0.35 at the horizon to just under 0.65 at the foot, so the
            // reflection fades with depth.
            c.at(x, y) = mix(c.at(sx, sy), tint, 0.35f + 0.3f * depth / (c.height() - horizon));
        }
    }
}

Canvas mountain_lake() {
    Canvas c = small_canvas();
    const int horizon = 118;
    // The two sky gradients share the colour at row 70, which hides the seam between them.
    c.vertical_gradient(rgb_hex(0x141040), rgb_hex(0x7a3c6a), 0, 70);
    c.vertical_gradient(rgb_hex(0x7a3c6a), rgb_hex(0xf0a040), 70, horizon);
    stars(c, 40, 7, 0.3f);
    c.glow(64, 84, 46, rgb_hex(0xffd070), 0.7f);
    c.disc(64, 86, 12, rgb_hex(0xfff0b0));
    mountains(c, 110, 34, 0.035f, 3, rgb_hex(0x5a3868), rgb_hex(0x6a4060));
    mountains(c, 118, 20, 0.06f, 9, rgb_hex(0x2a1838), rgb_hex(0x302040));
    // Comes last because it mirrors the sun and both ridges, and covers the part of the ridges
    // that was filled in below the horizon.
    mirror_water(c, horizon, rgb_hex(0x203060), 5);
    return c;
}

Canvas mandelbrot() {
    Canvas c = small_canvas();
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // the set stands upright: its axis runs down the picture
            const double cr = -2.05 + 2.7 * (y + 0.5) / c.height();
            // The imaginary part spans -0.85 to 0.85 over the width and the real part -2.05 to
            // 0.65 over the height. The added 0.5 samples the middle of a pixel.
            const double ci = -0.85 + 1.7 * (x + 0.5) / c.width();
            double zr = 0, zi = 0;
            int i = 0;
            const int limit = 200;
            // A squared radius of 4 would be enough to prove escape. Going on to 64 makes the
            // fractional count below smoother and keeps its logarithms defined, as log2 of 64 or
            // more is at least 6.
            for (; i < limit && zr * zr + zi * zi < 64; ++i) {
                const double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
            }
            // Points still bounded after 200 steps count as inside the set. They skip the
            // colouring, whose logarithms need an escaped value.
            if (i == limit) {
                c.at(x, y) = rgb_hex(0x000008);
                continue;
            }
            // Turns the whole step count into a continuous one, so the colours show no bands. A
            // point leaving at step i with a squared radius of 64 gives i + 1 - log2(3); one step
            // later, at about 4096, it would give i + 2 - log2(6), the same value.
            const float smooth = i + 1 - std::log2(std::log2(float(zr * zr + zi * zi)) / 2);
            // The square root spreads out the low counts, where most of the colour change would
            // otherwise be squeezed together.
            const float t = std::sqrt(smooth / 40.0f);
            c.at(x, y) = hsv(0.62f + t * 0.9f, 0.8f, std::min(1.0f, 0.15f + t * 1.1f));
        }
    return c;
}

Canvas plasma(int width, int height, float scale, float hue0) {
    Canvas c(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The pattern is a function of the scaled coordinates, so a smaller scale shows the
            // same waves enlarged, whatever the canvas size.
            const float fx = x * scale, fy = y * scale;
            const float v = std::sin(fx * 0.11f) + std::sin(fy * 0.07f + fx * 0.03f) +
                            std::sin(std::hypot(fx - 40, fy - 60) * 0.09f) +
                            std::sin(std::hypot(fx + 20, fy * 0.5f) * 0.06f);
            // The four sines add up to -4..4, which this maps to 0..1, at most one turn of the hue
            // starting from hue0.
            const float t = v * 0.125f + 0.5f;
            // The brightness comes to 0.75 plus or minus 0.225, so it stays between 0.525 and
            // 0.975 and needs no clamp.
            c.at(x, y) = hsv(hue0 + t, 0.85f, 0.55f + 0.45f * std::sin(t * PI * 3) * 0.5f + 0.2f);
        }
    return c;
}

Canvas tracker_screen() {
    Canvas c = small_canvas(rgb_hex(0x101038));
    c.rect(0, 0, 120, 30, rgb_hex(0x282868));
    for (int ch = 0; ch < 4; ++ch) {  // level meters
        const float level = 0.3f + 0.7f * hash01(ch, 9, 3);
        for (int k = 0; k < 10; ++k) {
            // A level of 0.55 lights cells 0 to 5. Cells are stacked upwards from row 26, green
            // for the first six, then two yellow and two red.
            if (k > level * 10) break;
            c.rect(6 + ch * 28, 26 - k * 2.3f, 26 + ch * 28, 27.5f - k * 2.3f,
                   k < 6   ? rgb_hex(0x40e040)
                   : k < 8 ? rgb_hex(0xe0e040)
                           : rgb_hex(0xf04040));
        }
    }
    static const char* notes[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                  "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int row = 0; row < 10; ++row) {
        // A text line is 16 pixels high, so ten rows fill 33 to 193. Row 4 gets its highlight bar
        // before the text, or the bar would cover its notes.
        const float y = 33 + row * 16;
        if (row == 4) c.rect(0, y - 1, 120, y + 15, rgb_hex(0x4848a0));
        c.text(std::to_string(row / 10) + std::to_string(row % 10), 0, y, 1, rgb_hex(0xa0a0ff));
        std::string lead = "......", bass = "...";
        // Every fourth row has a lead note whatever the hash says. The seed 11 decides whether a
        // note is there and 12 which one, so the two do not follow each other. Picking the name by
        // hash times 12 needs a hash below 1, since 12 would be past the last name. The filled
        // text, such as C-4 01, is as wide as the six dots it replaces.
        if (hash01(row, 0, 11) < 0.6f || row % 4 == 0)
            lead = std::string(notes[static_cast<int>(hash01(row, 0, 12) * 12)]) + "4 0" +
                   std::to_string(1 + row % 3);
        if (row % 2 == 0)
            bass = std::string(notes[static_cast<int>(hash01(row, 1, 12) * 12)]) + "2";
        c.text(lead, 18, y, 1, rgb_hex(0x80ffc0));
        c.text(bass, 96, y, 1, rgb_hex(0xffd080));
    }
    // The column rules go on last so that they run unbroken through the highlighted row.
    c.rect(16, 31, 17, 192, rgb_hex(0x6060a0));
    c.rect(93, 31, 94, 192, rgb_hex(0x6060a0));
    return c;
}

Canvas sound_card() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0x202030), rgb_hex(0x404058));
    c.rect(14, 10, 100, 182, rgb_hex(0x0c5a2c));  // the board, standing upright
    for (int i = 0; i < 26; ++i) {                // traces
        const float y = 16 + i * 6.2f;
        // The traces start at one edge and end at random between x 60 and 90. They are drawn
        // before the chips, which then hide the stretches that run beneath them.
        c.line(18, y, 60 + 30 * hash01(i, 1, 4), y, 1, rgb_hex(0x2a8a4a));
    }
    c.rect(100, 30, 112, 160, rgb_hex(0xc8a030));  // edge connector
    for (int i = 0; i < 32; ++i) c.rect(101, 32 + i * 4, 111, 34 + i * 4, rgb_hex(0xffe070));
    c.rect(30, 60, 80, 110, rgb_hex(0x181818));  // the sound chip
    // One pass draws pin i on all four sides of the chip. Twelve pins 4 pixels apart span 46
    // pixels, which fits the 50-pixel sides of the square from (30, 60) to (80, 110).
    for (int i = 0; i < 12; ++i) {
        c.rect(32 + i * 4, 56, 34 + i * 4, 60, rgb_hex(0xc0c0c0));
        c.rect(32 + i * 4, 110, 34 + i * 4, 114, rgb_hex(0xc0c0c0));
        c.rect(26, 62 + i * 4, 30, 64 + i * 4, rgb_hex(0xc0c0c0));
        c.rect(80, 62 + i * 4, 84, 64 + i * 4, rgb_hex(0xc0c0c0));
    }
    c.text("GF1", 43, 77, 1, rgb_hex(0xe0e0e0));
    for (int k = 0; k < 4; ++k) {  // memory chips
        c.rect(24 + k * 18, 130, 38 + k * 18, 160, rgb_hex(0x202020));
        c.rect(26 + k * 18, 132, 36 + k * 18, 134, rgb_hex(0x505050));
    }
    for (int k = 0; k < 3; ++k) {  // jacks on the bracket
        c.rect(8, 22 + k * 16, 20, 34 + k * 16, rgb_hex(0x303030));
        // The ternary picks a separate colour for each of the three jacks; the small black disc
        // painted over it makes the hole.
        c.disc(14, 28 + k * 16, 4,
               k == 0   ? rgb_hex(0x40a040)
               : k == 1 ? rgb_hex(0xe06080)
                        : rgb_hex(0x4080e0));
        c.disc(14, 28 + k * 16, 1.6f, rgb_hex(0x000000));
    }
    c.disc(60, 40, 6, rgb_hex(0x3050d0));  // a capacitor
    c.disc(58, 38, 2, rgb_hex(0x90a8ff));
    return c;
}

Canvas floppy_disk() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0x402050), rgb_hex(0x100818));
    // The shadow is the disk's own square moved 4 right and 6 down. Painted first, it shows only
    // along the right and lower edges.
    c.rect(12, 46, 112, 150, rgb_hex(0x000000), 0.4f);  // shadow
    c.rect(8, 40, 108, 144, rgb_hex(0x203070));
    c.rect(8, 40, 108, 42, rgb_hex(0x4058b0));
    c.rect(34, 40, 84, 72, rgb_hex(0xb8c0c8));  // shutter
    c.rect(34, 40, 84, 42, rgb_hex(0xe8f0f8));
    // Filling the slot with the body colour again makes it look like an opening in the metal
    // shutter.
    c.rect(62, 46, 74, 68, rgb_hex(0x203070));
    c.rect(20, 84, 96, 144, rgb_hex(0xf0ece0));  // label
    c.rect(20, 84, 96, 92, rgb_hex(0xe04040));
    c.text("KORVANE", 30, 95, 1, rgb_hex(0x2040a0));
    for (int i = 0; i < 4; ++i) c.rect(26, 114 + i * 7, 90, 115 + i * 7, rgb_hex(0x9090a0));
    c.rect(12, 134, 18, 140, rgb_hex(0x101838));  // write-protect hole
    c.text("1.44 MB", 32, 160, 1, rgb_hex(0xc0a0e0));
    return c;
}

Canvas robot_portrait() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0x103050), rgb_hex(0x401040));
    // The rings grow from radius 20 to 152, so the outer ones run off the canvas. At strength 0.15
    // they tint the background, and the figure painted later covers their middle.
    for (int i = 0; i < 12; ++i) c.ring(60, 80, 20.0f + i * 12, 1, rgb_hex(0x60a0ff), 0.15f);
    c.line(60, 40, 60, 18, 3, rgb_hex(0x909aa8));  // antenna
    c.glow(60, 16, 10, rgb_hex(0xff4040), 0.9f);
    c.disc(60, 16, 4, rgb_hex(0xff6060));
    c.rect(24, 40, 96, 110, rgb_hex(0x8890a0));  // head
    c.rect(24, 40, 96, 46, rgb_hex(0xb8c0d0));
    c.rect(24, 104, 96, 110, rgb_hex(0x606878));
    c.rect(16, 62, 24, 90, rgb_hex(0x606878));  // ears
    c.rect(96, 62, 104, 90, rgb_hex(0x606878));
    // Both eyes are built in the same order: dark socket, glow, bright disc, then a highlight
    // moved 2 left and 2 up. The glow has to follow the socket, which would otherwise black it
    // out.
    for (float ex : {44.0f, 76.0f}) {  // eyes
        c.disc(ex, 66, 10, rgb_hex(0x202838));
        c.glow(ex, 66, 14, rgb_hex(0x40ffff), 0.6f);
        c.disc(ex, 66, 6, rgb_hex(0x60ffff));
        c.disc(ex - 2, 64, 2, rgb_hex(0xffffff));
    }
    c.rect(38, 88, 82, 100, rgb_hex(0x202838));  // mouth grille
    for (int i = 0; i < 6; ++i) c.rect(41 + i * 7, 90, 45 + i * 7, 98, rgb_hex(0x60e060));
    c.rect(44, 110, 76, 122, rgb_hex(0x606878));  // neck
    // Polygons are flat lists of x, y pairs: here (4, 192), (14, 130), (106, 130), (116, 192),
    // shoulders that widen down to the foot of the picture.
    const float body[] = {4, 192, 14, 130, 106, 130, 116, 192};
    c.polygon(body, rgb_hex(0x707888));
    c.rect(14, 130, 106, 134, rgb_hex(0xa0a8b8));
    c.rect(40, 146, 80, 170, rgb_hex(0x303848));
    for (int i = 0; i < 3; ++i) c.disc(50 + i * 10, 158, 3, hsv(i * 0.3f, 0.8f, 1));
    return c;
}

// A coordinate as a key of hash01: its whole part, a negative one taken modulo 2^32.
uint32_t hash_key(float v) { return static_cast<uint32_t>(static_cast<int64_t>(v)); }

Canvas city_night() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0x040418), rgb_hex(0x302060), 0, 150);
    stars(c, 60, 21, 0.5f);
    c.glow(88, 30, 22, rgb_hex(0xfff0c0), 0.5f);
    c.disc(88, 30, 9, rgb_hex(0xfff4d0));
    // The crescent is made by painting a dark disc, close to the sky colour, over the full moon, 4
    // right and 3 up. It must come right after the moon and before the buildings.
    c.disc(92, 27, 8, rgb_hex(0x0c0a28));  // crescent
    // The first building starts left of the canvas so that the skyline does not begin with a full
    // wall at the edge. Widths run from 12 to 26 with a 1-pixel gap, and the last building may
    // pass the right edge.
    float x = -4;
    for (int b = 0; x < 120; ++b) {
        const float w = 12 + 14 * hash01(b, 1, 5);
        const float top = 70 + 70 * hash01(b, 2, 5);
        const Rgb wall = mix(rgb_hex(0x101020), rgb_hex(0x202040), hash01(b, 3, 5));
        c.rect(x, top, x + w, 160, wall);
        // Windows stand on a grid 4 by 6 pixels apart. The bounds leave more than a pixel of wall
        // to the right of the last column and below the last row. The first building has wx = -2,
        // and converting a negative float straight to unsigned is undefined, so the keys go
        // through hash_key. Using b as the seed gives each building its own pattern of lit
        // windows.
        for (float wy = top + 4; wy < 156; wy += 6)
            for (float wx = x + 2; wx < x + w - 3; wx += 4)
                if (hash01(hash_key(wx * 7), hash_key(wy * 3), b) < 0.45f)
                    c.rect(wx, wy, wx + 2, wy + 3,
                           mix(rgb_hex(0xffd060), rgb_hex(0xfff0b0),
                               hash01(hash_key(wx), hash_key(wy), 8)));
        x += w + 1;
    }
    // The water starts where the walls end, at row 160, and mirrors the lit windows, so they must
    // be drawn by now.
    mirror_water(c, 160, rgb_hex(0x080820), 17);
    return c;
}

void scroller(Canvas& c, const std::string& text, float y, float scale, float amplitude) {
    for (size_t i = 0; i < text.size(); ++i) {
        // A letter advances by 8 font pixels: at scale 1.75 that is 14, so eight letters from x =
        // 4 end at 116.
        const float x = 4 + i * 8 * scale;
        // Letters are drawn one at a time because each has its own height and hue. At 0.7 radians
        // a letter, a full wave takes about nine letters. The black copy, one pixel right and
        // down, goes first and acts as a shadow.
        const float dy = amplitude * std::sin(i * 0.7f);
        const Rgb col = hsv(i * 0.08f, 0.7f, 1);
        c.text(std::string(1, text[i]), x + 1, y + dy + 1, scale, rgb_hex(0x000000), 0.8f);
        c.text(std::string(1, text[i]), x, y + dy, scale, col);
    }
}

void starfield(Canvas& c, int count, uint32_t seed) {
    const float cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    for (int i = 0; i < count; ++i) {
        const float a = hash01(i, 1, seed) * 2 * PI;
        // z stands for distance, from 0.05 (near) to 1.05 (far); position, brightness, streak
        // length and thickness all follow from it.
        const float z = 0.05f + hash01(i, 2, seed);
        // Dividing by z spreads near stars outwards. At z = 0.3 the largest radius equals the half
        // diagonal, and nearer stars can land outside the canvas, so fewer than count may be
        // visible.
        const float r = std::pow(hash01(i, 3, seed), 0.7f) * std::hypot(cx, cy) / z * 0.3f;
        const float x = cx + std::cos(a) * r, y = cy + std::sin(a) * r;
        const float b = std::clamp(1.2f - z, 0.2f, 1.0f);
        // The streak points away from the centre, from about 1 pixel for far stars to about 6.4
        // for the nearest. Stars nearer than 0.3 are also drawn 2 pixels thick, as the comparison
        // adds 1.
        const float len = 1 + 6 * (1 - z) * (1 - z);
        c.line(x, y, x + std::cos(a) * len, y + std::sin(a) * len, 1 + (z < 0.3f),
               mix(rgb_hex(0x8080ff), rgb_hex(0xffffff), b), b);
    }
}

Canvas starfield_scroller() {
    Canvas c = small_canvas(rgb_hex(0x000010));
    starfield(c, 220, 31);
    c.rect(0, 150, 120, 151, rgb_hex(0x6040ff));
    c.rect(0, 178, 120, 179, rgb_hex(0x6040ff));
    scroller(c, "KORVANE!", 157, 1.75f, 2.5f);
    return c;
}

Canvas palette_ramps() {
    Canvas c = small_canvas(rgb_hex(0x000000));
    const display::Palette& p = display::READER_PALETTE;
    for (int ramp = 0; ramp < 10; ++ramp)
        for (int i = 0; i < 16; ++i) {
            // The ten ramps are the 160 entries from 80 to 239, the same range that page_entries
            // offers. Ramp 2, step 3 is entry 115, whose three components start at byte 345.
            const int e = 80 + ramp * 16 + i;
            // Palette components run from 0 to 63, so dividing by 63 brings them to the 0..1 of a
            // canvas colour.
            const Rgb col{p[3 * e] / 63.0f, p[3 * e + 1] / 63.0f, p[3 * e + 2] / 63.0f};
            c.rect(2 + ramp * 11.6f, 4 + i * 11.5f, 12 + ramp * 11.6f, 14 + i * 11.5f, col);
        }
    return c;
}

Canvas forest() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0xa0d0f0), rgb_hex(0xe8f0d0), 0, 120);
    c.vertical_gradient(rgb_hex(0x406030), rgb_hex(0x203818), 120, 192);
    c.glow(30, 30, 30, rgb_hex(0xffffe0), 0.7f);
    // Layer 0 is the farthest. From it to layer 3 the haze mixed into the tree colour falls from
    // 0.75 to 0, while the ground line drops from row 110 to 182 and the trees grow taller.
    // Drawing in this order lets near trees cover far ones.
    for (int layer = 0; layer < 4; ++layer) {
        const float fog = 1 - layer / 3.0f;
        const Rgb tree = mix(rgb_hex(0x0c3018), rgb_hex(0x90b8a8), fog * 0.75f);
        const float base = 110 + layer * 24;
        for (int t = 0; t < 9 + layer * 2; ++t) {
            // Tree t stays inside its own slot of the row, because the hash moves it by less than
            // one slot. That varies the gaps without leaving large holes; the shift by -10 starts
            // the row outside the left edge.
            const float x = (t + hash01(t, layer, 40)) * 120.0f / (8 + layer * 2) - 10;
            const float h = 40 + 30 * hash01(t, layer, 41) + layer * 10;
            const float w = h * 0.32f;
            c.rect(x - 1.5f, base - 4, x + 1.5f, base + 8, mix(tree, rgb_hex(0x301808), 0.5f));
            for (int tier = 0; tier < 3; ++tier) {
                // Each tier starts a quarter of the height below the one above but is 0.45 of the
                // height tall, so the tiers overlap by a fifth. Their half widths are 0.5, 0.75
                // and 1 times w. The last tier ends 5% above the base line, which leaves the trunk
                // visible.
                const float ty = base - h + tier * h * 0.25f;
                const float tw = w * (0.5f + tier * 0.25f);
                const float tri[] = {x, ty, x + tw, ty + h * 0.45f, x - tw, ty + h * 0.45f};
                c.polygon(tri, tree);
            }
        }
    }
    return c;
}

Canvas oscillogram(int width, int height, int waves) {
    Canvas c(width, height, rgb_hex(0x0a1a0c));
    for (int x = 0; x < width; x += 15) c.rect(x, 0, x + 1, height, rgb_hex(0x1c4020));
    for (int y = 0; y < height; y += 16) c.rect(0, y, width, y + 1, rgb_hex(0x1c4020));
    for (int w = 0; w < waves; ++w) {
        // The height is shared out in equal bands with a trace in the middle of each. The three
        // sines reach at most 1.65 / 1.4 of amp, about 0.41 of a band, so a trace stays inside its
        // band.
        const float mid = height * (w + 0.5f) / waves, amp = height * 0.35f / waves;
        float px = 0, py = mid;
        for (int x = 0; x <= width; ++x) {
            const float t = x * 0.08f;
            const float y = mid - amp *
                                      (std::sin(t) + 0.45f * std::sin(3.1f * t + w) +
                                       0.2f * std::sin(7.3f * t + 2 * w)) /
                                      1.4f;
            // A wide faint stroke under a thin bright one gives the glow of a screen. Both join
            // the previous point to this one, so steep parts of the curve leave no gaps.
            c.line(px, py, x, y, 5, rgb_hex(0x40ff60), 0.15f);
            c.line(px, py, x, y, 1.6f, rgb_hex(0xc0ffc0));
            px = x;
            py = y;
        }
    }
    return c;
}

Canvas coffee_cup() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0x4a2a18), rgb_hex(0x2a160a), 0, 130);
    c.vertical_gradient(rgb_hex(0x8a5a30), rgb_hex(0x5a3818), 130, 192);  // the table
    c.disc(60, 160, 46, rgb_hex(0x000000), 0.3f);
    const float saucer[] = {6, 156, 114, 156, 100, 168, 20, 168};
    c.polygon(saucer, rgb_hex(0xe8e0d8));
    // The handle is a full ring that reaches in to x = 80. The cup, painted next up to x = 90,
    // hides that inner part.
    c.ring(94, 124, 14, 7, rgb_hex(0xf0e8e0));   // handle
    c.rect(24, 92, 90, 158, rgb_hex(0xf4ece4));  // cup
    c.rect(24, 92, 36, 158, rgb_hex(0xfffaf4));
    c.rect(78, 92, 90, 158, rgb_hex(0xc8c0b8));
    c.disc(57, 92, 33, rgb_hex(0x000000), 0);
    c.rect(24, 88, 90, 96, rgb_hex(0x3a1a08));  // coffee surface
    c.rect(30, 90, 80, 92, rgb_hex(0x7a4a20));
    c.rect(24, 86, 90, 88, rgb_hex(0xfffaf4));
    for (int s = 0; s < 3; ++s)  // steam
        for (int k = 0; k < 60; ++k) {
            // A plume of steam is 60 overlapping discs, one row apart, whose strength fades from
            // 0.25 to almost 0 as they rise. The term s * 2 shifts the sway so that the three
            // plumes do not move in step.
            const float y = 80 - k;
            const float x = 40 + s * 16 + 6 * std::sin(k * 0.15f + s * 2);
            c.disc(x, y, 2.5f, rgb_hex(0xffffff), 0.25f * (1 - k / 60.0f));
        }
    return c;
}

Canvas rocket() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0x000010), rgb_hex(0x182058));
    stars(c, 70, 51);
    // Forty discs of strength 0.08 lie over one another, so the smoke is densest where they
    // overlap and thins out at the rim. The radius grows from 6 to about 29 on the way down.
    for (int k = 0; k < 40; ++k) {  // smoke and flame
        const float y = 150 + k * 1.2f;
        c.disc(60 + 8 * (hash01(k, 1, 52) - 0.5f), y, 6 + k * 0.6f, rgb_hex(0xb0b0c0), 0.08f);
    }
    const float flame[] = {48, 128, 72, 128, 60, 178};
    c.polygon(flame, rgb_hex(0xff6020));
    const float inner[] = {52, 128, 68, 128, 60, 158};
    c.polygon(inner, rgb_hex(0xffe060));
    c.glow(60, 140, 30, rgb_hex(0xffa040), 0.6f);
    const float fin_l[] = {46, 96, 46, 128, 30, 134, 34, 112};
    const float fin_r[] = {74, 96, 74, 128, 90, 134, 86, 112};
    c.polygon(fin_l, rgb_hex(0xd02020));
    c.polygon(fin_r, rgb_hex(0xa01818));
    const float body[] = {60, 14, 70, 34, 75, 60, 75, 126, 45, 126, 45, 60, 50, 34};
    c.polygon(body, rgb_hex(0xe8e8f0));
    // Shares the right-hand outline of the body point for point, so the shading cannot stick out
    // beyond the hull.
    const float shade[] = {60, 14, 70, 34, 75, 60, 75, 126, 64, 126, 64, 30};
    c.polygon(shade, rgb_hex(0xb0b0c8));
    // The nose reuses the top three corners of the body and recolours exactly that tip. It comes
    // after the shade, which would otherwise darken its right half.
    const float nose[] = {60, 14, 70, 34, 50, 34};
    c.polygon(nose, rgb_hex(0xe02828));
    c.disc(60, 62, 8, rgb_hex(0x506080));
    c.disc(60, 62, 5.5f, rgb_hex(0x80c0ff));
    c.disc(58, 60, 2, rgb_hex(0xffffff));
    c.rect(45, 108, 75, 112, rgb_hex(0xe02828));
    return c;
}

Canvas joystick() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0x602090), rgb_hex(0xf08040));
    for (int i = 0; i < 8; ++i) c.rect(0, 120 + i * 9, 120, 121 + i * 9, rgb_hex(0xffffff), 0.15f);
    const float base[] = {10, 150, 110, 150, 118, 176, 2, 176};
    c.polygon(base, rgb_hex(0x202028));
    c.rect(2, 176, 118, 182, rgb_hex(0x101014));
    c.rect(16, 150, 104, 153, rgb_hex(0x505060));
    c.disc(60, 150, 16, rgb_hex(0x303038));
    // The stick is painted over the socket at its foot, and the knob afterwards covers its upper
    // end. The second, thinner line is the same line moved 3 pixels left, a highlight along the
    // shaft.
    c.line(60, 150, 68, 62, 10, rgb_hex(0x8088a0));  // the stick
    c.line(57, 150, 65, 62, 3, rgb_hex(0xc0c8e0));
    c.disc(69, 52, 20, rgb_hex(0xc01818));  // the knob
    // The lighter discs shrink while moving up and left, which makes the flat knob look like a
    // ball lit from that side.
    c.disc(64, 46, 9, rgb_hex(0xff5050));
    c.disc(61, 42, 3.5f, rgb_hex(0xffd0d0));
    c.disc(96, 158, 6, rgb_hex(0xf0c020));  // fire buttons
    c.disc(24, 158, 6, rgb_hex(0xf0c020));
    c.disc(95, 157, 2.5f, rgb_hex(0xfff0a0));
    c.disc(23, 157, 2.5f, rgb_hex(0xfff0a0));
    return c;
}

Canvas trophy() {
    Canvas c = small_canvas();
    c.vertical_gradient(rgb_hex(0x500818), rgb_hex(0x180208));
    c.glow(60, 70, 70, rgb_hex(0xff8040), 0.4f);
    const Rgb gold = rgb_hex(0xe0a820), light = rgb_hex(0xfff0a0), dark = rgb_hex(0x805010);
    // The handles are complete rings painted before the cup, whose body then hides their inner
    // halves.
    c.ring(24, 62, 14, 6, dark);  // handles
    c.ring(96, 62, 14, 6, dark);
    const float cup[] = {22, 36, 98, 36, 92, 82, 76, 104, 44, 104, 28, 82};
    c.polygon(cup, gold);
    const float shine[] = {32, 40, 42, 40, 40, 80, 50, 100, 44, 100, 34, 80};
    c.polygon(shine, light);
    const float shade[] = {84, 40, 98, 36, 92, 82, 76, 104, 68, 104, 84, 82};
    c.polygon(shade, dark);
    c.rect(20, 32, 100, 38, light);
    c.rect(54, 104, 66, 134, gold);
    c.rect(56, 104, 59, 134, light);
    c.rect(38, 134, 82, 142, gold);
    c.rect(28, 142, 92, 170, rgb_hex(0x402010));
    c.rect(28, 142, 92, 145, rgb_hex(0x704020));
    c.rect(36, 147, 84, 166, gold);
    c.text("NO 1", 44, 149, 1, dark);
    // The first three numbers of a sparkle are x, y and the arm length, which is also the radius
    // of its glow.
    const std::array<float, 4> sparkles[] = {{18, 22, 5, 0}, {102, 28, 4, 0}, {90, 100, 3, 0}};
    for (const auto& s : sparkles) {
        c.line(s[0] - s[2], s[1], s[0] + s[2], s[1], 1, light);
        c.line(s[0], s[1] - s[2], s[0], s[1] + s[2], 1, light);
        c.glow(s[0], s[1], s[2], light);
    }
    return c;
}

// ---- large pictures ----

}  // namespace

void copper_lines(Canvas& c, float top, float size) {
    // Size 1 gives three bars of 8 rows starting 28, 62 and 96 below top. The brightness follows
    // half a sine, 0.2 at both edges and up to about 0.7 in the middle. It divides by rows - 1, so
    // size has to be large enough for at least two rows.
    const int rows = static_cast<int>(8 * size);
    for (int i = 0; i < 3; ++i) {
        const float y = top + (28 + i * 34) * size;
        for (int k = 0; k < rows; ++k)
            c.rect(0, y + k, c.width(), y + k + 1,
                   hsv(0.75f + i * 0.1f, 0.7f, 0.2f + 0.5f * std::sin(k / (rows - 1.0f) * PI)));
    }
}

void gold_letters(Canvas& c, const std::string& text, float x0, float y0, float scale) {
    // The shadow is offset by five sixths of a font pixel, 5 pixels at scale 6, and must be drawn
    // before the face.
    c.text(text, x0 + scale * 5 / 6, y0 + scale * 5 / 6, scale, rgb_hex(0x000000), 0.7f);
    // The face is built from rects one canvas row high because its colour changes from row to row,
    // while Canvas::text takes a single colour for the whole string.
    for (int y = static_cast<int>(y0); y < y0 + 16 * scale; ++y) {  // gold face, line by line
        // t runs from 0 at the second font row to 1 at the end of the fifteenth. At 0.5 the colour
        // jumps from mid gold to dark brown, like a horizon reflected in metal: with y0 = 2 and
        // scale 6 that happens at row 50.
        const float t = (y - y0 - scale) / (14 * scale);
        const Rgb col = t < 0.5f ? mix(rgb_hex(0xfff4c0), rgb_hex(0xe0a020), t * 2)
                                 : mix(rgb_hex(0x804000), rgb_hex(0xffc040), (t - 0.5f) * 2);
        // The font row, 0 to 15. If y0 has a fraction, the first y lies slightly above it; the
        // cast truncates towards zero and still gives row 0.
        const int gy = static_cast<int>((y - y0) / scale);
        for (size_t i = 0; i < text.size(); ++i)
            for (int gx = 0; gx < 8; ++gx)
                if (reader::glyph_ink(glyph_code_of(text[i]), gx, gy))
                    c.rect(x0 + (i * 8 + gx) * scale, y, x0 + (i * 8 + gx + 1) * scale, y + 1, col);
    }
}

void paint_title(Canvas& c, float left, float top) {
    // Copper bars first, so that the letters stand in front of them.
    copper_lines(c, top, 1);
    const std::string title = "KORVANE";
    // Centres within a width of 480 counted from left, not within the canvas, so a caller with a
    // larger canvas places the whole block through left and top. The added scale moves the title
    // half a font pixel to the right.
    const float scale = 6, x0 = left + (480 - Canvas::text_width(title, scale) + scale) / 2;
    gold_letters(c, title, x0, top + 2, scale);
    const std::string subtitle = "THE DISK MAGAZINE - ISSUE 1";
    // The letters end 98 rows below top and the last copper bar 104 below it, so a subtitle at 106
    // is clear of both.
    c.text(subtitle, left + (480 - Canvas::text_width(subtitle, 1)) / 2, top + 106, 1,
           rgb_hex(0xc0d0ff));
}

namespace {

Canvas banner() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x080418), rgb_hex(0x281040));
    starfield(c, 120, 61);
    paint_title(c, 0, 0);
    return c;
}

Canvas sunset() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x201048), rgb_hex(0xf06030), 0, 84);
    c.vertical_gradient(rgb_hex(0xf06030), rgb_hex(0xffc060), 60, 84);
    // The cloud strips start 9 rows apart and get thicker downwards, from 2 rows for the first to
    // 6 for the last.
    for (int k = 0; k < 5; ++k) c.rect(0, 20 + k * 9, 480, 22 + k * 9 + k, rgb_hex(0x803050), 0.3f);
    c.glow(300, 78, 80, rgb_hex(0xffe080), 0.6f);
    c.disc(300, 78, 22, rgb_hex(0xfff0b0));
    mountains(c, 80, 30, 0.012f, 71, rgb_hex(0x502848), rgb_hex(0x402040));
    mountains(c, 88, 24, 0.02f, 72, rgb_hex(0x281830), rgb_hex(0x201028));
    // The water line equals the base of the nearer ridge, 88, so the lowest that ridge can get
    // still meets its reflection.
    mirror_water(c, 88, rgb_hex(0x301838), 73);
    // The sun's path on the water: 18 one-row strips two rows apart around x = 300, where the sun
    // stands. The left ends vary from 270 to 290 and the right ends from 310 to 330. They follow
    // mirror_water so that it does not overwrite them.
    for (int k = 0; k < 18; ++k)
        c.rect(300 - 30 + hash01(k, 1, 74) * 20, 90 + k * 2, 300 + 10 + hash01(k, 2, 74) * 20,
               91 + k * 2, rgb_hex(0xffe0a0), 0.6f);
    return c;
}

Canvas nebula_stars() {
    Canvas c = large_canvas(rgb_hex(0x000008));
    for (int y = 0; y < reader::LARGE_PICTURE_HEIGHT; ++y)
        for (int x = 0; x < reader::LARGE_PICTURE_WIDTH; ++x) {
            // n sets how dense the cloud is and m its colour. They use different seeds and scales,
            // so the purple and pink areas do not follow the dense ones.
            const float n = fbm(x * 0.012f, y * 0.02f, 6, 81);
            const float m = fbm(x * 0.02f + 9, y * 0.03f, 5, 82);
            // Noise below 0.45 leaves the sky dark, and full density is reached at about 0.9. The
            // mix below stops at 0.8 of it, so some of the dark shows through.
            const float d = std::clamp((n - 0.45f) * 2.2f, 0.0f, 1.0f);
            c.at(x, y) =
                mix(rgb_hex(0x000008), mix(rgb_hex(0x5020a0), rgb_hex(0xe04080), m), d * 0.8f);
        }
    starfield(c, 350, 83);
    stars(c, 200, 84);
    return c;
}

Canvas copper_bars() {
    Canvas c = large_canvas(rgb_hex(0x000000));
    const float hues[] = {0.0f, 0.08f, 0.15f, 0.33f, 0.55f, 0.66f, 0.8f};
    for (int b = 0; b < 7; ++b) {
        // The bar centres follow a sine between rows 20 and 108. Neighbouring bars can overlap,
        // and the later one wins.
        const float centre = 64 + 44 * std::sin(b * 0.9f);
        for (int k = -9; k <= 9; ++k) {
            // v is 1 in the middle of the 19 rows and 0 at both edges. Its cube keeps the white
            // shine near the middle: half white at k = 0, but only about 6% at k = 6, where v is
            // 0.5.
            const float v = std::cos(k / 9.0f * PI / 2);
            const Rgb col = mix(hsv(hues[b], 0.9f, v), rgb_hex(0xffffff), v * v * v * 0.5f);
            c.rect(0, centre + k, 480, centre + k + 1, col);
        }
    }
    for (int x = 0; x < 480; x += 4) {  // a sine scroller of dots in front
        const float y = 64 + 50 * std::sin(x * 0.025f);
        c.disc(x, y, 1.5f, rgb_hex(0xffffff), 0.8f);
    }
    return c;
}

Canvas seven_waveforms() {
    Canvas c = large_canvas(rgb_hex(0x06060e));
    static const char* names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7"};
    for (int s = 0; s < 7; ++s) {
        // Lanes are 18 rows apart. The waves below stay within -1..1 and are drawn 7 pixels high,
        // so none crosses the rule at mid + 8.5; a new wave has to keep that range.
        const float mid = 9 + s * 18.0f;
        const Rgb col = hsv(s / 7.0f, 0.7f, 1);
        c.rect(0, mid + 8.5f, 480, mid + 9, rgb_hex(0x202040));
        c.text(names[s], 2, mid - 8, 1, col);
        float py = mid;
        // Starts at 22 to leave room for the lane's label.
        for (int x = 22; x < 480; ++x) {
            const float t = x * (0.05f + s * 0.02f);
            // Used by the slow pads alone, where s is 3: it swells and fades between 0 and 1,
            // about once in 157 pixels.
            float env = 0.5f + 0.5f * std::sin(x * 0.01f * (s + 1));
            float v;
            switch (s) {
                case 0: v = std::sin(t) * 0.7f + 0.3f * std::sin(t * 4); break;  // arpeggio lead
                case 1: v = std::sin(t * 0.5f) * 0.6f + 0.4f * std::sin(t * 1.01f); break;
                case 2: v = std::fmod(t, 2 * PI) < PI ? 0.8f : -0.8f; break;  // square chip
                case 3: v = std::sin(t * 0.3f) * env; break;                  // slow pads
                // fmod restarts the decay every 40 pixels, which looks like repeated plucks, each
                // falling to about 2% before the next. The case after it does the same every 90
                // pixels with a longer tail.
                case 4: v = std::sin(t * 2) * std::exp(-std::fmod(x, 40.0f) / 10); break;  // slap
                case 5: v = std::sin(t) * std::exp(-std::fmod(x, 90.0f) / 40) * 0.9f; break;
                default: v = (std::fmod(t, 2 * PI) / PI - 1) * 0.8f; break;  // saw
            }
            const float y = mid - v * 7;
            c.line(x - 1, py, x, y, 1.2f, col);
            py = y;
        }
    }
    return c;
}

void box(Canvas& c, float x0, float y0, float x1, float y1, Rgb fill, const std::string& label,
         Rgb ink = rgb_hex(0xffffff)) {
    c.rect(x0, y0, x1, y1, fill);
    c.rect(x0, y0, x1, y0 + 1, mix(fill, rgb_hex(0xffffff), 0.5f));
    c.rect(x0, y1 - 1, x1, y1, mix(fill, rgb_hex(0x000000), 0.5f));
    // The box itself is already painted, so a box that is too small stays as a plain coloured
    // block. The test keeps a pixel of margin on both sides.
    if (Canvas::text_width(label, 1) > x1 - x0 - 2) return;  // too narrow for its label
    c.text(label, (x0 + x1 - Canvas::text_width(label, 1)) / 2, (y0 + y1 - 16) / 2, 1, ink);
}

void arrow(Canvas& c, float x0, float y0, float x1, float y1, Rgb col) {
    c.line(x0, y0, x1, y1, 2, col);
    // The head is a triangle with its tip on the end point and its other corners 8 pixels back,
    // 0.4 radians to either side of the line. For an arrow along a row ending at (262, 64) they
    // lie near x = 254.6, at y 60.9 and 67.1.
    const float a = std::atan2(y1 - y0, x1 - x0);
    const float head[] = {x1,
                          y1,
                          x1 - 8 * std::cos(a - 0.4f),
                          y1 - 8 * std::sin(a - 0.4f),
                          x1 - 8 * std::cos(a + 0.4f),
                          y1 - 8 * std::sin(a + 0.4f)};
    c.polygon(head, col);
}

Canvas file_layout() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x101830), rgb_hex(0x182848));
    c.text("KOR001.DAT", 8, 6, 1, rgb_hex(0xffe080));
    // the articles end to end in file order, the end screen in the middle
    const int order[] = {7, 12, 4, 13, 14, 1, 3, 8, -1, 15, 2, 16, 5, 10, 0, 6, 11};
    const float sizes[] = {17026, 12714, 11314, 10005, 6590, 29497, 4326, 9766, 8000,
                           14086, 12555, 6112,  7102,  7407, 10669, 2284, 7866};
    float x = 8;
    for (int i = 0; i < 17; ++i) {
        // Widths are proportional to the sizes on a strip of 464 pixels: 29497 takes about 77,
        // while 2284 takes about 6, too narrow for a digit, so box leaves that one without its
        // number. order and sizes are parallel and have to be changed together.
        const float w = sizes[i] / 177349.0f * 464;
        const Rgb fill = order[i] < 0 ? rgb_hex(0xc04040) : hsv(i * 0.13f, 0.55f, 0.7f);
        // Drawn one pixel short of its share, which leaves a gap to the next block.
        box(c, x, 30, x + w - 1, 58, fill, order[i] < 0 ? "E" : std::to_string(order[i]));
        x += w;
    }
    // one article: the character plane, then the colour plane
    box(c, 60, 82, 300, 112, rgb_hex(0x3060a0), "CHARACTER PLANE");
    box(c, 300, 82, 420, 112, rgb_hex(0xa06030), "COLOURS");
    arrow(c, 150, 60, 110, 80, rgb_hex(0xffffff));
    arrow(c, 168, 60, 400, 80, rgb_hex(0xffffff));
    c.text("RUN-LENGTH PACKED, 25 X 80 CELLS A PAGE", 84, 112, 1, rgb_hex(0xc0c8ff));
    return c;
}

Canvas module_layout() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x201020), rgb_hex(0x381838));
    c.text("A SONG MODULE", 8, 6, 1, rgb_hex(0xffe080));
    box(c, 8, 32, 100, 64, rgb_hex(0x8040a0), "HEADER");
    box(c, 104, 32, 176, 64, rgb_hex(0x4060b0), "ORDER");
    box(c, 180, 32, 340, 64, rgb_hex(0x30a070), "PATTERNS");
    box(c, 344, 32, 472, 64, rgb_hex(0xb07030), "SAMPLES");
    for (int ch = 0; ch < 8; ++ch)  // one row of a pattern: eight channels
        box(c, 140 + ch * 40, 90, 176 + ch * 40, 110, hsv(0.35f + ch * 0.05f, 0.6f, 0.5f),
            std::to_string(ch + 1));
    c.text("ROW:", 90, 94, 1, rgb_hex(0xffffff));
    // Both arrows leave from x = 260, the middle of the pattern block, and spread to the row of
    // channels, showing the row as an enlarged part of it.
    arrow(c, 260, 66, 200, 86, rgb_hex(0xffffff));
    arrow(c, 260, 66, 420, 86, rgb_hex(0xffffff));
    c.text("NOTE SAMPLE EFFECT", 232, 112, 1, rgb_hex(0xc0ffc0));
    return c;
}

Canvas ocean_waves() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x70b0e8), rgb_hex(0xd8ecf8), 0, 50);
    c.glow(380, 20, 60, rgb_hex(0xffffff), 0.6f);
    for (int y = 50; y < reader::LARGE_PICTURE_HEIGHT; ++y) {
        const float depth = (y - 50) / 78.0f;
        for (int x = 0; x < reader::LARGE_PICTURE_WIDTH; ++x) {
            // Waves get longer towards the viewer: at the horizon the factor is 0.2, a crest every
            // 31 pixels, and near the foot about 0.033, one every 188.
            const float freq = 0.04f / (0.2f + depth);
            // The y term shifts the phase from row to row, and the noise bends the crests so that
            // they do not form straight stripes.
            const float w = std::sin(x * freq + y * 0.9f + 3 * fbm(x * 0.01f, y * 0.05f, 3, 91));
            Rgb col = mix(rgb_hex(0x2060a0), rgb_hex(0x082848), depth);
            // Crests above 0.8 get foam, rising to at most 0.8 of the foam colour. Troughs below
            // -0.5 are darkened by a fixed share.
            if (w > 0.8f) col = mix(col, rgb_hex(0xe0f4ff), (w - 0.8f) * 4);
            else if (w < -0.5f) col = mix(col, rgb_hex(0x041830), 0.4f);
            c.at(x, y) = col;
        }
    }
    for (int k = 0; k < 60; ++k) {  // glints under the sun
        // The glints scatter up to 60 pixels either side of x = 380, the centre of the glow in the
        // sky, and stay in the upper 40 rows or so of the water.
        const float x = 380 + (hash01(k, 1, 92) - 0.5f) * 120, y = 52 + hash01(k, 2, 92) * 40;
        c.rect(x, y, x + 3 + 4 * hash01(k, 3, 92), y + 1, rgb_hex(0xffffff), 0.8f);
    }
    return c;
}

Canvas party_hall() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x080410), rgb_hex(0x181028));
    c.rect(140, 8, 340, 60, rgb_hex(0x303040));  // the big screen
    // The picture on the screen is a plasma of its own, copied pixel by pixel. At 196 by 48 from
    // (142, 10) it leaves a frame of 2 pixels on all four sides, so changing its size means
    // changing the copy loops as well.
    Canvas demo = plasma(196, 48, 1.5f, 0.6f);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 196; ++x) c.at(142 + x, 10 + y) = demo.at(x, y);
    c.text("KORVANE", 240 - Canvas::text_width("KORVANE", 1) / 2, 26, 1, rgb_hex(0xffffff));
    for (int beam = 0; beam < 5; ++beam) {  // spotlights
        const float bx = 40 + beam * 100;
        // The beam starts as a point on the top edge and is 60 pixels wide at the foot, moved
        // right by 8 more pixels for each lamp. Its strength of 0.12 lets the screen show through,
        // and the tables painted later stand in front of it.
        const float tri[] = {bx, 0, bx - 30 + beam * 8, 128, bx + 30 + beam * 8, 128};
        c.polygon(tri, hsv(beam * 0.2f, 0.6f, 1), 0.12f);
    }
    // Rows go from the back to the front. The scale grows from 0.7 to 1.15, so a nearer table
    // covers the heads of the row behind it where they meet.
    for (int row = 0; row < 4; ++row) {  // tables with monitors
        const float y = 70 + row * 15, scale = 0.7f + row * 0.15f;
        c.rect(0, y + 8 * scale, 480, y + 10 * scale, rgb_hex(0x403028));
        for (int m = 0; m < 14 + row * 2; ++m) {
            // Centres the monitors in equal slots: 14 of them get about 34 pixels each, the first
            // at x = 17. The 0.5f also makes this a float division.
            const float x = (m + 0.5f) * 480 / (14 + row * 2);
            c.rect(x - 6 * scale, y, x + 6 * scale, y + 8 * scale, rgb_hex(0x202020));
            c.rect(x - 5 * scale, y + 1, x + 5 * scale, y + 7 * scale,
                   hsv(hash01(m, row, 95), 0.6f, 0.9f));
            // Uses the same hash keys as the monitor, so the light around it has the colour of its
            // screen.
            c.glow(x, y + 4, 10 * scale, hsv(hash01(m, row, 95), 0.6f, 0.9f), 0.3f);
            c.disc(x + 9 * scale, y + 12 * scale, 3 * scale, rgb_hex(0x101018));  // a visitor
        }
    }
    return c;
}

Canvas circuit_board() {
    Canvas c = large_canvas(rgb_hex(0x0a4020));
    for (int t = 0; t < 70; ++t) {  // traces running right with one bend each
        float x = hash01(t, 1, 101) * 480, y = hash01(t, 2, 101) * 128;
        const float len = 40 + 100 * hash01(t, 3, 101);
        // The diagonal runs |bend| right while it moves bend up or down, so it lies at 45 degrees.
        // |bend| is at most 20 and half of len at least 20, so it cannot pass the end of the
        // trace. Changing either range needs this checked again.
        const float bend = (hash01(t, 4, 101) - 0.5f) * 40;
        c.line(x, y, x + len * 0.5f, y, 2, rgb_hex(0x38a050));
        c.line(x + len * 0.5f, y, x + len * 0.5f + std::fabs(bend), y + bend, 2, rgb_hex(0x38a050));
        c.line(x + len * 0.5f + std::fabs(bend), y + bend, x + len, y + bend, 2, rgb_hex(0x38a050));
        c.disc(x, y, 3, rgb_hex(0xd0b050));
        c.disc(x + len, y + bend, 3, rgb_hex(0xd0b050));
        c.disc(x, y, 1, rgb_hex(0x0a4020));
    }
    const float chips[][4] = {{60, 30, 130, 70}, {200, 50, 300, 100}, {360, 20, 420, 60}};
    for (const auto& ch : chips) {
        c.rect(ch[0] + 3, ch[1] + 3, ch[2] + 3, ch[3] + 3, rgb_hex(0x000000), 0.4f);
        // Pins go along the top and bottom edges, 6 pixels apart. The bound lets the last pin pass
        // the chip's right edge by less than a pixel.
        for (float px = ch[0] + 4; px < ch[2] - 2; px += 6) {
            c.rect(px, ch[1] - 4, px + 3, ch[1], rgb_hex(0xd0d0d0));
            c.rect(px, ch[3], px + 3, ch[3] + 4, rgb_hex(0xd0d0d0));
        }
        c.rect(ch[0], ch[1], ch[2], ch[3], rgb_hex(0x181818));
        c.disc(ch[0] + 6, ch[1] + 6, 2, rgb_hex(0x404040));
    }
    c.text("GF1", 226, 67, 1.5f, rgb_hex(0xc0c0c0));
    return c;
}

Canvas menu_diagram() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x101028), rgb_hex(0x202040));
    c.text("THE MENU", 20, 4, 1, rgb_hex(0xffe080));
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 9; ++row) {
            // One entry, the third in the left column, is drawn as the selected one.
            const bool lit = col == 0 && row == 2;
            const float x = 20 + col * 95, y = 24 + row * 11;
            c.rect(x, y, x + 88, y + 9, lit ? rgb_hex(0xa088d8) : rgb_hex(0x303060));
            // A thin bar of random length stands in for an entry's text. It is 36 to 66 pixels
            // long, which fits the 88-pixel field.
            c.rect(x + 4, y + 4, x + 40 + 30 * hash01(row, col, 111), y + 5, rgb_hex(0xc0c0e0));
        }
    arrow(c, 225, 64, 262, 64, rgb_hex(0xffffff));
    c.text("THE READER", 270, 4, 1, rgb_hex(0xffe080));
    c.rect(270, 22, 470, 100, rgb_hex(0x000000));
    for (int r = 0; r < 9; ++r)
        c.rect(276, 26 + r * 8, 276 + 60 + 120 * hash01(r, 0, 112), 30 + r * 8, rgb_hex(0x8090a0));
    c.rect(270, 102, 470, 124, rgb_hex(0x203048));  // the bar
    // A progress strip of 32 cells, the first five of them lit.
    for (int m = 0; m < 32; ++m)
        c.rect(276 + m * 6, 104, 280 + m * 6, 108, m < 5 ? rgb_hex(0x5078b0) : rgb_hex(0x1a3050));
    box(c, 290, 111, 330, 122, rgb_hex(0x508080), "<");
    box(c, 350, 111, 390, 122, rgb_hex(0x508080), ">");
    box(c, 410, 111, 450, 122, rgb_hex(0x508080), "X");
    // A translucent blue laid over the middle button marks it as chosen. It comes after the boxes
    // so that it tints the finished button.
    c.rect(348, 109, 392, 124, rgb_hex(0x0078bc), 0.6f);
    return c;
}

Canvas fractal_landscape() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x3068c0), rgb_hex(0xd8e8f4));
    // ridges of fractal noise from far to near; the far ones high, hazy and snow-capped
    const Rgb rock[] = {rgb_hex(0x8090b0), rgb_hex(0x607090), rgb_hex(0x4a6050), rgb_hex(0x2e5a2a),
                        rgb_hex(0x1c4018)};
    for (int layer = 0; layer < 5; ++layer) {
        // Going nearer, ridges sit lower and rise less: the base moves from row 56 to 116 and the
        // height shrinks from 44 to 24.
        const float base = 56 + layer * 15, height = 44 - layer * 5;
        const float freq = 0.006f + layer * 0.003f;
        for (int x = 0; x < reader::LARGE_PICTURE_WIDTH; ++x) {
            // Both the noise row and the seed depend on the layer, so no ridge repeats another's
            // outline.
            const float n = fbm(x * freq, layer * 3.7f, 8, 131 + layer);
            // Stretches the noise around its middle, since it seldom comes near 0 or 1. Noise of
            // 0.5 still gives half the height, row 34 for layer 0.
            const float ridge = base - height * (n * 1.6f - 0.3f);
            // Compares the noise 4 pixels to the right and left, on the same row and seed as the
            // ridge. It is positive where the ground rises to the right, and such flanks are lit,
            // so the light seems to come from the left.
            const float slope = fbm((x + 4) * freq, layer * 3.7f, 3, 131 + layer) -
                                fbm((x - 4) * freq, layer * 3.7f, 3, 131 + layer);
            for (int y = std::max(0, static_cast<int>(ridge)); y < c.height(); ++y) {
                const float below = y - ridge;
                Rgb col = rock[layer] * std::clamp(1.0f + slope * 8, 0.75f, 1.2f);
                // Snow lies on the three far layers, and there only where the ridge is high
                // enough: above row 40 for layer 0, above row 32 for layer 2. The noise varies its
                // depth between 5 and 9 pixels, which makes the lower edge ragged.
                if (layer < 3 && ridge < 40 - layer * 4 &&
                    below < 9 - 4 * fbm(x * 0.2f, y * 0.2f, 2, 9))
                    col = mix(rgb_hex(0xf4f8ff), rgb_hex(0xb8c8e0),
                              std::clamp(-slope * 6, 0.0f, 1.0f));
                // Mixes in the sky's lower colour, from 0.45 for the farthest ridge to 0.05 for
                // the nearest.
                c.at(x, y) = mix(col, rgb_hex(0xd8e8f4), 0.45f - layer * 0.1f);
            }
        }
    }
    return c;
}

Canvas tunnel() {
    Canvas c = large_canvas();
    for (int y = 0; y < reader::LARGE_PICTURE_HEIGHT; ++y)
        for (int x = 0; x < reader::LARGE_PICTURE_WIDTH; ++x) {
            // Stretching y by 1.8 turns the rings into flat ellipses that suit the wide picture.
            const float dx = x - 240.0f, dy = (y - 64.0f) * 1.8f;
            // The added 1 keeps the division by d below defined at the very centre.
            const float d = std::hypot(dx, dy) + 1;
            // u is the depth into the tunnel and grows without a break towards the centre; at d =
            // 100 it is 30, which is ring 3 of width 8. v turns the angle into -8..8, sixteen
            // sectors around the wall.
            const float u = 3000.0f / d, v = std::atan2(dy, dx) / PI * 8;
            // The parity of ring plus sector makes the chequered pattern. floor is needed because
            // a plain cast would send both -0.5 and 0.5 to 0 and double the width of the sector at
            // v = 0.
            const bool check =
                (static_cast<int>(std::floor(u / 8)) + static_cast<int>(std::floor(v))) & 1;
            // Dark in the centre and full brightness from d = 220 on, which gives the impression
            // of depth.
            const float shade = std::clamp(d / 220.0f, 0.0f, 1.0f);
            const Rgb base =
                check ? hsv(0.55f + u * 0.001f, 0.7f, 1) : hsv(0.85f + u * 0.001f, 0.8f, 0.6f);
            c.at(x, y) = base * shade;
        }
    return c;
}

Canvas world_map() {
    Canvas c = large_canvas();
    // continents as ellipses roughened by noise
    const float land[][4] = {{95, 40, 55, 26},  {130, 95, 28, 26}, {235, 38, 32, 20},
                             {250, 84, 26, 32}, {330, 40, 80, 26}, {395, 98, 30, 16},
                             {160, 14, 22, 8}};
    for (int y = 0; y < reader::LARGE_PICTURE_HEIGHT; ++y)
        for (int x = 0; x < reader::LARGE_PICTURE_WIDTH; ++x) {
            float v = 0;
            for (const auto& l : land) {
                const float dx = (x - l[0]) / l[2], dy = (y - l[1]) / l[3];
                // An entry of land is a centre and two radii. The value is 1 at the centre, 0 on
                // the rim, and v keeps the largest one found. As v starts at 0, open sea counts as
                // 0 however far it is from land.
                v = std::max(v, 1 - std::sqrt(dx * dx + dy * dy));
            }
            // Adds up to about 0.35 either way, which roughens the coasts. In open sea the noise
            // alone can pass the 0.05 limit, at values above about 0.57, and that makes islands.
            v += (fbm(x * 0.03f, y * 0.03f, 5, 141) - 0.5f) * 0.7f;
            c.at(x, y) = v > 0.05f
                             ? mix(rgb_hex(0x40a050), rgb_hex(0xa0a060), std::min(1.0f, v))
                             : mix(rgb_hex(0x103070), rgb_hex(0x1a4890), std::max(0.0f, v + 0.6f));
        }
    for (int x = 0; x < 480; x += 40) c.rect(x, 0, x + 1, 128, rgb_hex(0xffffff), 0.15f);
    for (int y = 0; y < 128; y += 32) c.rect(0, y, 480, y + 1, rgb_hex(0xffffff), 0.15f);
    const float home[2] = {240, 36};
    const float places[][2] = {{90, 40},  {135, 96}, {255, 90}, {340, 36},
                               {400, 98}, {300, 56}, {60, 30}};
    for (const auto& p : places) {
        // Forty short lines form the arc: x moves evenly, and y is lifted by 20 pixels halfway and
        // by none at the ends. From (240, 36) to (340, 36) the middle lies at (290, 16).
        for (int k = 0; k < 40; ++k) {  // an arc from home
            const float t0 = k / 40.0f, t1 = (k + 1) / 40.0f;
            auto px = [&](float t) { return home[0] + (p[0] - home[0]) * t; };
            auto py = [&](float t) {
                return home[1] + (p[1] - home[1]) * t - 20 * std::sin(t * PI);
            };
            c.line(px(t0), py(t0), px(t1), py(t1), 1.2f, rgb_hex(0xffe060));
        }
        c.glow(p[0], p[1], 7, rgb_hex(0xff6040));
        c.disc(p[0], p[1], 2.5f, rgb_hex(0xffffff));
    }
    // Home is marked after the loop, since every arc starts there and would cross its disc.
    c.glow(home[0], home[1], 10, rgb_hex(0xffffff));
    c.disc(home[0], home[1], 3.5f, rgb_hex(0xff3030));
    return c;
}

Canvas bar_chart() {
    Canvas c = large_canvas();
    c.vertical_gradient(rgb_hex(0x181830), rgb_hex(0x0a0a18));
    for (int y = 16; y < 112; y += 16) c.rect(40, y, 470, y + 1, rgb_hex(0x303050));
    c.rect(38, 10, 40, 112, rgb_hex(0xc0c0d0));
    c.rect(38, 110, 470, 112, rgb_hex(0xc0c0d0));
    const float votes[] = {88, 79, 71, 64, 58, 51, 43, 36, 30, 22};
    for (int i = 0; i < 10; ++i) {
        // One vote is one pixel of height above the base line at row 110, so 88 votes reach up to
        // row 22. The value is printed 17 rows higher still, so more than 93 votes would push it
        // over the top edge.
        const float x = 50 + i * 42, top = 110 - votes[i];
        c.rect(x + 4, top + 4, x + 34, 110, rgb_hex(0x000000), 0.4f);
        c.rect(x, top, x + 30, 110, hsv(i * 0.09f, 0.7f, 0.95f));
        // A paler strip along the left side makes the bar look rounded or lit; it has to follow
        // the bar's own fill.
        c.rect(x, top, x + 8, 110, hsv(i * 0.09f, 0.4f, 1), 0.6f);
        const std::string n = std::to_string(i + 1);
        c.text(n, x + 15 - Canvas::text_width(n, 1) / 2, 112, 1, rgb_hex(0xe0e0ff));
        const std::string v = std::to_string(static_cast<int>(votes[i]));
        c.text(v, x + 15 - Canvas::text_width(v, 1) / 2, top - 17, 1, rgb_hex(0xffffff));
    }
    return c;
}

}  // namespace

Canvas paint_small_picture(int n) {
    // Numbers 0 to 14 have their own case; 15 and any other number, negative ones included, give
    // the trophy.
    switch (n) {
        case 0: return mountain_lake();
        case 1: return mandelbrot();
        case 2:
            return plasma(reader::SMALL_PICTURE_WIDTH, reader::SMALL_PICTURE_HEIGHT, 1.0f, 0.0f);
        case 3: return tracker_screen();
        case 4: return sound_card();
        case 5: return floppy_disk();
        case 6: return robot_portrait();
        case 7: return city_night();
        case 8: return starfield_scroller();
        case 9: return palette_ramps();
        case 10: return forest();
        case 11: return oscillogram(reader::SMALL_PICTURE_WIDTH, reader::SMALL_PICTURE_HEIGHT, 2);
        case 12: return coffee_cup();
        case 13: return rocket();
        case 14: return joystick();
        default: return trophy();
    }
}

Canvas paint_large_picture(int n) {
    // As with the small pictures, 15 and any number outside 0 to 14 fall to the default, here the
    // bar chart.
    switch (n) {
        case 0: return banner();
        case 1: return sunset();
        case 2: return nebula_stars();
        case 3: return copper_bars();
        case 4: return seven_waveforms();
        case 5: return file_layout();
        case 6: return module_layout();
        case 7: return ocean_waves();
        case 8: return party_hall();
        case 9: return circuit_board();
        case 10: return menu_diagram();
        case 11: return fractal_landscape();
        case 12:
            return plasma(reader::LARGE_PICTURE_WIDTH, reader::LARGE_PICTURE_HEIGHT, 0.8f, 0.3f);
        case 13: return tunnel();
        case 14: return world_map();
        default: return bar_chart();
    }
}

Canvas picture_art(bool large, int n, const std::filesystem::path& picture_folder) {
    const auto png = picture_folder / ((large ? "large-" : "small-") + std::to_string(n) + ".png");
    // Large picture 3 is looked for as large-3.png. An empty folder turns the search off; without
    // that test the bare file name would be looked up in the current directory. With no such file
    // the painted version is used.
    if (!picture_folder.empty() && std::filesystem::exists(png))
        return read_png(png, large ? reader::LARGE_PICTURE_WIDTH : reader::SMALL_PICTURE_WIDTH,
                        large ? reader::LARGE_PICTURE_HEIGHT : reader::SMALL_PICTURE_HEIGHT);
    return large ? paint_large_picture(n) : paint_small_picture(n);
}

std::span<const uint8_t> page_entries() {
    // Built on the first call and kept until the program ends, so the returned span stays valid.
    static const std::vector<uint8_t> entries = [] {
        std::vector<uint8_t> e;
        // Gives 176 entries: 0 to 15, then 80 to 239. Position and entry number differ after the
        // first sixteen: position 16 holds entry 80. Entries 16 to 79 and 240 to 255 are left out.
        for (int i = 0; i < 16; ++i) e.push_back(static_cast<uint8_t>(i));
        for (int i = 80; i < 240; ++i) e.push_back(static_cast<uint8_t>(i));
        return e;
    }();
    return entries;
}

}  // namespace issue
