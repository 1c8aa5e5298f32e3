/*
 * Turns the PC's video state into an indexed picture with a palette, and that picture into 24-bit
 * RGB by a plain or an AVX-512 path. render_screen picks the renderer by video mode, and
 * RgbConverter keeps lookup tables between pictures for as long as the palette stays the same.
 * screen_signature collects the bytes a picture depends on, so that equal signatures mean nothing
 * needs drawing again. The remaining functions place the picture in a window, map a point on it
 * back to a pixel of the mode or a target, and write the text screen out as UTF-8 or ANSI text.
 * The picture sizes in render_screen, picture_size and screen_signature must agree.
 */
#include "host/screen.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/cp437.h"
#include "platform/cpu_features.h"

namespace host {

const uint8_t TEXT_COLOURS[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};

namespace {

// Widens a 6-bit DAC value to 8 bits by repeating its top bits at the bottom, so the range ends
// stay exact: 0 gives 0, 32 gives 130 and 63 gives 255.
inline uint8_t dac8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The 8 pixels of a font line's bits, pixel 0 (the top bit) first in memory: 0xFF where set.
constexpr std::array<uint64_t, 256> expanded_bits() {
    std::array<uint64_t, 256> out{};
    for (int bits = 0; bits < 256; ++bits)
        for (int x = 0; x < 8; ++x)
            if (bits & (0x80 >> x)) out[bits] |= uint64_t{0xFF} << (8 * x);
    return out;
}
constexpr std::array<uint64_t, 256> EXPANDED = expanded_bits();
// Multiplying this by a colour index below 16 copies the index into all eight bytes, one for each
// pixel of a cell's line.
constexpr uint64_t EVERY_BYTE = 0x0101010101010101ull;

// Whether the cursor shows in the text screen at some frame: switched on, in a cell of the screen,
// with lines of the cell to draw.
bool cursor_shows(const platform::Pc& pc, int cell_h) {
    // The row and column checks also keep the cursor drawing in render_text inside the picture. A
    // start line below the end line hides the cursor.
    return pc.cursor_visible() && pc.cursor_row() < pc.text_rows() && pc.cursor_column() < 80 &&
           pc.cursor_start() <= pc.cursor_end() && pc.cursor_start() < cell_h;
}

// 50 rows of 8 lines and 25 rows of 16 lines both fill the 400 lines of the text picture.
int cell_height(const platform::Pc& pc) { return pc.text_rows() == 50 ? 8 : 16; }

// Whether a character of the text screen blinks.
bool text_blinks(const platform::Pc& pc) {
    const uint8_t* text = pc.text_memory();
    for (int i = 0; i < pc.text_rows() * 80; ++i)
        if (text[2 * i + 1] & 0x80) return true;
    return false;
}

// The cells of a text screen whose font has CELL_H lines a character, without the cursor.
template <int CELL_H>
void render_cells(const uint8_t* text, int rows, const uint8_t (*font)[CELL_H], bool blink_on,
                  uint8_t* pixels) {
    // A blinking character in its off phase is drawn with this empty glyph, so its cell shows
    // plain background.
    static constexpr uint8_t BLANK[CELL_H] = {};
    for (int r = 0; r < rows; ++r, pixels += 640 * CELL_H) {
        for (int c = 0; c < 80; ++c) {
            const uint8_t ch = text[(r * 80 + c) * 2], attr = text[(r * 80 + c) * 2 + 1];
            // The background has three bits, 0 to 7, because the attribute's top bit is the blink
            // flag.
            const uint64_t fg = EVERY_BYTE * (attr & 15), bg = EVERY_BYTE * ((attr >> 4) & 7);
            const uint64_t ink = fg ^ bg;
            const uint8_t* glyph = (attr & 0x80) && !blink_on ? BLANK : font[ch];
            uint8_t* p = pixels + c * 8;
            for (int y = 0; y < CELL_H; ++y) {
                // Chooses between two colours without a branch. With foreground 7 and background
                // 1, ink is 6: a set pixel gives 1 ^ 6 = 7, a clear one stays 1.
                const uint64_t line = bg ^ (ink & EXPANDED[glyph[y]]);
                std::memcpy(p + 640 * y, &line, 8);
            }
        }
    }
}

void render_text(const platform::Pc& pc, Image& out, uint64_t frame) {
    const int rows = pc.text_rows(), cell_h = cell_height(pc);
    out.width = 640;
    out.height = 400;
    // resize does not clear a reused buffer; the old picture disappears because the cells are
    // drawn over it.
    out.pixels.resize(640 * 400);
    out.palette.fill(0);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) out.palette[3 * i + c] = TEXT_COLOURS[i][c];
    // Text pixels stay below 16, which lets the AVX-512 conversion take its shorter lookup.
    out.colours = 16;
    const uint8_t* text = pc.text_memory();
    const bool blink_on = (frame / 16) % 2 == 0;  // blinking characters, about 2 Hz
    const bool cursor_on = (frame / 8) % 2 == 0;  // the cursor, about 4 Hz
    if (cell_h == 8) render_cells<8>(text, rows, FONT_8X8, blink_on, out.pixels.data());
    else render_cells<16>(text, rows, FONT_8X16, blink_on, out.pixels.data());
    if (cursor_on && cursor_shows(pc, cell_h)) {
        // The cursor's lines in the colour of its cell's characters.
        const int r = pc.cursor_row(), c = pc.cursor_column();
        const uint8_t fg = text[(r * 80 + c) * 2 + 1] & 15;
        // The end line may lie below the cell, for example 15 in a cell of 8 lines; it is cut to 7
        // here so the cursor does not run into the next row.
        const int last = std::min<int>(pc.cursor_end(), cell_h - 1);
        for (int y = pc.cursor_start(); y <= last; ++y)
            std::memset(out.pixels.data() + (r * cell_h + y) * 640 + c * 8, fg, 8);
    }
}

void render_indexed(const platform::Pc& pc, Image& out, int width, int height) {
    out.width = width;
    out.height = height;
    // Video memory is read from its start as rows of exactly width bytes, with no gap between
    // them.
    out.pixels.assign(pc.video_memory(), pc.video_memory() + static_cast<size_t>(width) * height);
    out.palette = dac_colours(pc.dac());
    out.colours = 256;
}

// Each index's three bytes, and a fourth that the next pixel overwrites.
void convert_plain(const uint8_t* pixels, size_t n, const uint32_t* packed, uint8_t* rgb) {
    // With no pixels, n - 1 below would wrap round to a huge index.
    if (n == 0) return;
    for (size_t i = 0; i + 1 < n; ++i) std::memcpy(rgb + 3 * i, &packed[pixels[i]], 4);
    // The last pixel copies three bytes, since a fourth would land past the 3 * n bytes of the
    // output.
    std::memcpy(rgb + 3 * (n - 1), &packed[pixels[n - 1]], 3);
}

#if defined(__x86_64__)
#define KORVANE_AVX512_RGB 1
// Enables these instructions for the marked function alone, so the rest still runs on processors
// without them. Callers must check supported first.
#define AVX512_RGB __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Where each byte of the three output vectors of 64 pixels comes from: byte k of the 192 is
// colour k % 3 of pixel k / 3, taken from the red (index p) or green (64 + p) vector, or from
// the blue one where its mask bit is set.
struct Interleave {
    // The aligned loads in convert_avx512 need these tables on 64-byte boundaries.
    alignas(64) uint8_t red_green[3][64];
    alignas(64) uint8_t blue[3][64];
    uint64_t blue_mask[3];
};

constexpr Interleave make_interleave() {
    Interleave t{};
    for (int j = 0; j < 3; ++j) {
        for (int b = 0; b < 64; ++b) {
            // For example, byte 0 of the second vector is k = 64: pixel 21, colour 1, so it takes
            // green at 64 + 21 = 85.
            const int k = 64 * j + b, p = k / 3, colour = k % 3;
            // Blue positions get a red index here as a filler, which the masked permute replaces.
            t.red_green[j][b] = static_cast<uint8_t>(colour == 1 ? 64 + p : p);
            t.blue[j][b] = static_cast<uint8_t>(p);
            if (colour == 2) t.blue_mask[j] |= uint64_t{1} << b;
        }
    }
    return t;
}
constexpr Interleave INTERLEAVE = make_interleave();

// 64 pixels at a time: each colour looked up by byte permutes in its 256-byte plane (one permute
// when every index is below 128), the three interleaved into 192 bytes.
AVX512_RGB void convert_avx512(const uint8_t* pixels, size_t n, const uint8_t (*planes)[256],
                               int colours, uint8_t* rgb) {
    // Each 256-byte plane is split into four vectors of 64 entries. The planes must be 64-byte
    // aligned for these loads.
    __m512i table[3][4];
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q) table[c][q] = _mm512_load_si512(planes[c] + 64 * q);
    __m512i red_green[3], blue[3];
    for (int j = 0; j < 3; ++j) {
        red_green[j] = _mm512_load_si512(INTERLEAVE.red_green[j]);
        blue[j] = _mm512_load_si512(INTERLEAVE.blue[j]);
    }
    // The short lookup uses just the low seven bits of an index, so it relies on every pixel being
    // below colours: an index of 130 would fetch entry 2.
    const bool small = colours <= 128;
    size_t i = 0;
    for (; i + 64 <= n; i += 64, pixels += 64, rgb += 192) {
        const __m512i index = _mm512_loadu_si512(pixels);
        __m512i colour[3];
        if (small) {
            for (int c = 0; c < 3; ++c)
                colour[c] = _mm512_permutex2var_epi8(table[c][0], index, table[c][1]);
        } else {
            // The top bit of an index picks the half of the table. Index 200 has low bits 72, and
            // entry 72 of the upper half is 128 + 72 = 200.
            const __mmask64 high = _mm512_movepi8_mask(index);
            for (int c = 0; c < 3; ++c) {
                const __m512i low = _mm512_permutex2var_epi8(table[c][0], index, table[c][1]);
                const __m512i upper = _mm512_permutex2var_epi8(table[c][2], index, table[c][3]);
                colour[c] = _mm512_mask_blend_epi8(high, low, upper);
            }
        }
        for (int j = 0; j < 3; ++j) {
            const __m512i rg = _mm512_permutex2var_epi8(colour[0], red_green[j], colour[1]);
            const __m512i out =
                _mm512_mask_permutexvar_epi8(rg, INTERLEAVE.blue_mask[j], blue[j], colour[2]);
            _mm512_storeu_si512(rgb + 64 * j, out);
        }
    }
    // Up to 63 pixels are left. Both pointers have already moved past the full blocks, so k counts
    // from 0. Pictures of 64000, 256000 and 307200 pixels divide evenly by 64 and leave none.
    n -= i;
    for (size_t k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c) rgb[3 * k + c] = planes[c][pixels[k]];
}
#endif

}  // namespace

std::array<uint8_t, 768> dac_colours(const std::array<uint8_t, 768>& dac) {
    std::array<uint8_t, 768> colours;
    for (int i = 0; i < 768; ++i) colours[i] = dac8(dac[i]);
    return colours;
}

// The AVX-512 path needs both a build that contains it and a processor that has the byte permutes.
bool supported(RgbPath path) {
    switch (path) {
        case RgbPath::plain: return true;
        case RgbPath::avx512:
#ifdef KORVANE_AVX512_RGB
            return platform::cpu_has_avx512_byte_permutes();
#else
            return false;
#endif
    }
    return false;
}

// The path is taken without a check, so it must be one that supported accepts; the default
// constructor makes that choice itself.
RgbConverter::RgbConverter(RgbPath path) : path_(path) {}

RgbConverter::RgbConverter()
    : RgbConverter(supported(RgbPath::avx512) ? RgbPath::avx512 : RgbPath::plain) {}

// rgb must have room for three bytes a pixel. The tables are rebuilt when the palette differs from
// the last one; made_ forces the first build, even if that palette happens to equal the initial
// contents of palette_.
void RgbConverter::convert(const Image& image, uint8_t* rgb) {
    if (!made_ || image.palette != palette_) {
        palette_ = image.palette;
        made_ = true;
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) planes_[c][i] = palette_[3 * i + c];
            // Red goes in the low byte so that it comes first in little-endian memory: 170, 85, 0
            // packs to 0x0055AA.
            packed_[i] = palette_[3 * i] | palette_[3 * i + 1] << 8 | palette_[3 * i + 2] << 16;
        }
    }
    const size_t n = image.pixels.size();
    switch (path_) {
        case RgbPath::avx512:
#ifdef KORVANE_AVX512_RGB
            convert_avx512(image.pixels.data(), n, planes_, image.colours, rgb);
            return;
#else
            [[fallthrough]];
#endif
        case RgbPath::plain: convert_plain(image.pixels.data(), n, packed_, rgb); return;
    }
}

std::vector<uint8_t> to_rgb(const Image& image) {
    std::vector<uint8_t> rgb(3 * image.pixels.size());
    // A new converter builds its tables on every call; for a run of pictures, a kept RgbConverter
    // saves that work.
    RgbConverter().convert(image, rgb.data());
    return rgb;
}

void render_screen(const platform::Pc& pc, Image& out) { render_screen(pc, out, pc.frame_count()); }

void render_screen(const platform::Pc& pc, Image& out, uint64_t frame) {
    using platform::VideoMode;
    switch (pc.video_mode()) {
        case VideoMode::vga13: render_indexed(pc, out, 320, 200); return;
        case VideoMode::vesa101: render_indexed(pc, out, 640, 480); return;
        case VideoMode::text: render_text(pc, out, frame); return;
    }
}

PictureSize picture_size(const platform::Pc& pc) {
    switch (pc.video_mode()) {
        case platform::VideoMode::vga13: return {320, 200};
        case platform::VideoMode::vesa101: return {640, 480};
        case platform::VideoMode::text: break;
    }
    return {640, 400};
}

// x and y count from the corner of the picture as shown, width by height in size. At 1000 wide, x
// = 500 in a 640-pixel mode gives pixel 320.
std::optional<ModePoint> point_in_mode(const platform::Pc& pc, double x, double y, double width,
                                       double height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const PictureSize size = picture_size(pc);
    const double px = x * size.width / width, py = y * size.height / height;
    // Written as a negated test so that NaN fails it too. The right and bottom edges are outside,
    // which keeps the casts within the picture.
    if (!(px >= 0 && py >= 0 && px < size.width && py < size.height)) return std::nullopt;
    return ModePoint{static_cast<uint16_t>(px), static_cast<uint16_t>(py)};
}

const platform::Target* target_at(const platform::Pc& pc, double x, double y, double width,
                                  double height) {
    const std::optional<ModePoint> p = point_in_mode(pc, x, y, width, height);
    if (!p) return nullptr;
    // Where targets overlap, the first one in the PC's order wins.
    for (const platform::Target& t : pc.targets())
        if (t.contains(p->x, p->y)) return &t;
    return nullptr;
}

bool tap_picture(platform::Pc& pc, double x, double y, double width, double height) {
    const std::optional<ModePoint> p = point_in_mode(pc, x, y, width, height);
    return p && pc.tap(p->x, p->y);
}

void screen_signature(const platform::Pc& pc, uint64_t frame, std::vector<uint8_t>& out) {
    using platform::VideoMode;
    out.clear();
    // A blink phase is part of the picture only where something blinks: the cursor, or a
    // character with the blink bit. A still screen must stay undrawn.
    const bool text = pc.video_mode() == VideoMode::text;
    const bool cursor = text && cursor_shows(pc, cell_height(pc));
    const bool blink = text && text_blinks(pc);
    // The blink phases stay 0 when nothing blinks, so the passing of frames alone does not change
    // the signature.
    const uint8_t head[] = {static_cast<uint8_t>(pc.video_mode()),
                            static_cast<uint8_t>(pc.text_rows()),
                            pc.cursor_row(),
                            pc.cursor_column(),
                            pc.cursor_visible(),
                            pc.cursor_start(),
                            pc.cursor_end(),
                            static_cast<uint8_t>(cursor ? (frame / 8) % 2 : 0),
                            static_cast<uint8_t>(blink ? (frame / 16) % 2 : 0)};
    out.insert(out.end(), head, head + sizeof head);
    if (text) {
        const uint8_t* memory = pc.text_memory();
        out.insert(out.end(), memory, memory + platform::TEXT_MEMORY_BYTES);
        return;
    }
    out.insert(out.end(), pc.dac().begin(), pc.dac().end());
    // These are 320 * 200 and 640 * 480, the bytes render_indexed reads in the two graphics modes.
    const size_t bytes = pc.video_mode() == VideoMode::vga13 ? 64000 : 307200;
    out.insert(out.end(), pc.video_memory(), pc.video_memory() + bytes);
}

Placement place_picture(int width, int height, Scaling scaling) {
    if (scaling == Scaling::fill) {
        // The largest 4:3 size that fits, in whole steps: 1920 by 1080 gives k = 360, a picture of
        // 1440 by 1080 at x = 240. A negative size gives an empty picture.
        const int k = std::max(0, std::min(width / 4, height / 3));
        return {(width - 4 * k) / 2, (height - 3 * k) / 2, 4 * k, 3 * k};
    }
    // Fits 4:3 first, then cuts down to a whole multiple of 640 by 480 if one fits. 1920 by 1080
    // gives 1440 by 1080, then k = 2: 1280 by 960 at 320, 60. Smaller windows keep the plain fit.
    int w = std::min(width, height * 4 / 3), h = w * 3 / 4;
    if (w >= 640 && h >= 480) {
        const int k = std::min(w / 640, h / 480);
        w = 640 * k;
        h = 480 * k;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

bool text_left_on_screen(const platform::Pc& pc) {
    if (pc.video_mode() != platform::VideoMode::text) return false;
    const uint8_t* t = pc.text_memory();
    // Only the character bytes count; a screen of spaces or zeros is empty whatever its colours.
    for (int i = 0; i < pc.text_rows() * 80; ++i)
        if (t[2 * i] != ' ' && t[2 * i] != 0) return true;
    return false;
}

std::string text_dump(const platform::Pc& pc) {
    std::string s;
    const uint8_t* text = pc.text_memory();
    for (int r = 0; r < pc.text_rows(); ++r) {
        for (int c = 0; c < 80; ++c) {
            uint8_t ch = text[(r * 80 + c) * 2];
            // Character 0 is a blank cell on screen, so it becomes a space and each row keeps its
            // 80 columns.
            platform::append_utf8(s, ch == 0 ? U' ' : platform::cp437_to_unicode(ch));
        }
        s += '\n';
    }
    return s;
}

std::string ansi_dump(const platform::Pc& pc, int rows) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour order to ANSI order
    std::string s;
    const uint8_t* text = pc.text_memory();
    for (int r = 0; r < rows && r < pc.text_rows(); ++r) {
        // No attribute equals -1, so each row begins with its own colour sequence, which it needs
        // after the reset that ends the row before.
        int last = -1;
        for (int c = 0; c < 80; ++c) {
            // The blink bit is dropped, so a blinking cell starts no new sequence by itself.
            uint8_t ch = text[(r * 80 + c) * 2], attr = text[(r * 80 + c) * 2 + 1] & 0x7F;
            if (attr != last) {
                const int fg = attr & 15, bg = (attr >> 4) & 7;
                // Colours 8 to 15 become bold plus the base colour. Attribute 0x1E, yellow on
                // blue, gives the codes 0;1;33;44.
                s += "\x1b[0;" + std::string(fg >= 8 ? "1;" : "") +
                     std::to_string(30 + ansi[fg & 7]) + ";" + std::to_string(40 + ansi[bg]) + "m";
                last = attr;
            }
            platform::append_utf8(s, ch == 0 ? U' ' : platform::cp437_to_unicode(ch));
        }
        s += "\x1b[0m\n";
    }
    return s;
}

}  // namespace host
