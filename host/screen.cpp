/*
 * Turns the PC's video state into something outside it: an RGB picture, a byte signature for
 * telling whether that picture changed, or text for a terminal. render_screen() and
 * screen_signature() belong together, since the signature gathers the state that the drawing
 * reads, including the two blink phases derived from the frame number. Text memory is read
 * throughout as 80 cells a row, each a character byte followed by an attribute byte.
 */
#include "host/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace host {

// Indexed by the attribute's four colour bits: 1 is blue, 2 green, 4 red, and 8 makes it bright.
// Entry 6 has its green halved, which gives brown instead of a dark yellow.
const uint8_t TEXT_COLOURS[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},  {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},  {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};

namespace {
// Widens a 6-bit DAC level to 8 bits by repeating its top bits at the bottom, so that 63 becomes
// 252 | 3 = 255 and not 252, while 0 stays 0.
inline uint8_t dac8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
}  // namespace

void render_indexed(const uint8_t* pixels, const std::array<uint8_t, 768>& dac, int width,
                    int height, uint8_t* rgb) {
    // The palette is converted once for each picture, not once for each pixel; colour n has its
    // three bytes at 3 * n.
    uint8_t lut[768];
    for (int i = 0; i < 768; ++i) lut[i] = dac8(dac[i]);
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* c = lut + 3 * pixels[i];
        rgb[3 * i] = c[0];
        rgb[3 * i + 1] = c[1];
        rgb[3 * i + 2] = c[2];
    }
}

void render_screen(const platform::Pc& pc, Image& out) { render_screen(pc, out, pc.frame_count()); }

void render_screen(const platform::Pc& pc, Image& out, uint64_t frame) {
    using platform::VideoMode;
    switch (pc.video_mode()) {
        case VideoMode::vga13:
            out.width = 320;
            out.height = 200;
            out.rgb.resize(320 * 200 * 3);
            render_indexed(pc.video_memory(), pc.dac(), 320, 200, out.rgb.data());
            return;
        case VideoMode::vesa101:
            out.width = 640;
            out.height = 480;
            out.rgb.resize(640 * 480 * 3);
            render_indexed(pc.video_memory(), pc.dac(), 640, 480, out.rgb.data());
            return;
        case VideoMode::text: break;
    }
    // 50 rows of 8 lines and 25 rows of 16 both fill 400 lines. rows * cell_h must not exceed 400,
    // or the loops below would write past out.rgb.
    const int rows = pc.text_rows(), cell_h = rows == 50 ? 8 : 16;
    out.width = 640;
    out.height = 400;
    out.rgb.resize(640 * 400 * 3);
    const uint8_t* text = pc.text_memory();
    const bool blink_on = (frame / 16) % 2 == 0;  // blinking characters, about 2 Hz
    const bool cursor_on = (frame / 8) % 2 == 0;  // the cursor, about 4 Hz
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 80; ++c) {
            const uint8_t ch = text[(r * 80 + c) * 2], attr = text[(r * 80 + c) * 2 + 1];
            const uint8_t* fg = TEXT_COLOURS[attr & 15];
            // Only three bits choose the background, as the top bit means blinking: 0x9F is
            // blinking white on blue.
            const uint8_t* bg = TEXT_COLOURS[(attr >> 4) & 7];
            const bool hide = (attr & 0x80) && !blink_on;
            const bool cursor_cell =
                cursor_on && pc.cursor_visible() && r == pc.cursor_row() && c == pc.cursor_column();
            for (int y = 0; y < cell_h; ++y) {
                uint8_t bits = cell_h == 8 ? FONT_8X8[ch][y] : FONT_8X16[ch][y];
                // Hiding clears the glyph but keeps the background. The cursor comes after it, so
                // it still shows in a cell whose character is blinked off.
                if (hide) bits = 0;
                if (cursor_cell && y >= pc.cursor_start() && y <= pc.cursor_end()) bits = 0xFF;
                uint8_t* p = out.rgb.data() + ((r * cell_h + y) * 640 + c * 8) * 3;
                for (int x = 0; x < 8; ++x, p += 3) {
                    // The highest bit of a font byte is the leftmost pixel.
                    const uint8_t* col = (bits & (0x80 >> x)) ? fg : bg;
                    p[0] = col[0];
                    p[1] = col[1];
                    p[2] = col[2];
                }
            }
        }
    }
}

// Equal signatures mean equal pictures. Whatever else render_screen() comes to read must be added
// here too, or a change in it would go unnoticed.
void screen_signature(const platform::Pc& pc, uint64_t frame, std::vector<uint8_t>& out) {
    using platform::VideoMode;
    out.clear();
    // The blink phases matter only to the text modes (cursor, blinking cells): a still graphics
    // screen must stay undrawn.
    if (pc.video_mode() != VideoMode::text) frame = 0;
    const uint8_t head[] = {static_cast<uint8_t>(pc.video_mode()),
                            static_cast<uint8_t>(pc.text_rows()),
                            pc.cursor_row(),
                            pc.cursor_column(),
                            pc.cursor_visible(),
                            pc.cursor_start(),
                            pc.cursor_end(),
                            static_cast<uint8_t>((frame / 8) % 2),
                            static_cast<uint8_t>((frame / 16) % 2)};
    out.insert(out.end(), head, head + sizeof head);
    if (pc.video_mode() == VideoMode::text) {
        const uint8_t* text = pc.text_memory();
        out.insert(out.end(), text, text + platform::TEXT_MEMORY_BYTES);
        return;
    }
    out.insert(out.end(), pc.dac().begin(), pc.dac().end());
    // One byte a pixel: 320 * 200 = 64000 and 640 * 480 = 307200.
    const size_t bytes = pc.video_mode() == VideoMode::vga13 ? 64000 : 307200;
    out.insert(out.end(), pc.video_memory(), pc.video_memory() + bytes);
}

// Fits the largest 4:3 picture into the window and centres it; from 640x480 up it is cut down to a
// whole multiple, so that the pixels stay even. A 1920x1080 window first gives 1440x1080, then k =
// 2 and 1280x960 at 320, 60. A smaller window keeps the uneven size.
Placement place_picture(int width, int height) {
    int w = std::min(width, height * 4 / 3), h = w * 3 / 4;
    if (w >= 640 && h >= 480) {
        const int k = std::min(w / 640, h / 480);
        w = 640 * k;
        h = 480 * k;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// Looks at characters only: a screen of blanks on a coloured background counts as empty.
bool text_left_on_screen(const platform::Pc& pc) {
    if (pc.video_mode() != platform::VideoMode::text) return false;
    const uint8_t* t = pc.text_memory();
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
            platform::append_utf8(s, ch == 0 ? U' ' : platform::cp437_to_unicode(ch));
        }
        s += '\n';
    }
    return s;
}

// Writes at most rows rows, with a colour sequence only where the attribute changes. Blinking is
// masked off. Attribute 0x1E, yellow on blue, becomes 0;1;33;44: bright, ansi[6] = 3 and ansi[1] =
// 4.
std::string ansi_dump(const platform::Pc& pc, int rows) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour order to ANSI order
    std::string s;
    const uint8_t* text = pc.text_memory();
    for (int r = 0; r < rows && r < pc.text_rows(); ++r) {
        // No attribute equals -1, so each row begins with its own colours, which it needs after
        // the reset that ended the row before.
        int last = -1;
        for (int c = 0; c < 80; ++c) {
            uint8_t ch = text[(r * 80 + c) * 2], attr = text[(r * 80 + c) * 2 + 1] & 0x7F;
            if (attr != last) {
                const int fg = attr & 15, bg = (attr >> 4) & 7;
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
