#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/untraced.h"

namespace platform {

namespace {

constexpr uint8_t DEFAULT_ATTRIBUTE = 0x07;

// The VGA's default colours after a mode set: 16 colours, 16 greys, then 9 blocks of 24 hues
// at three intensities and three saturations, then black.
constexpr std::array<uint8_t, 768> default_dac() {
    std::array<uint8_t, 768> d{};
    const uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) d[3 * i + c] = ega[i][c];
    const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        d[3 * (16 + i)] = d[3 * (16 + i) + 1] = d[3 * (16 + i) + 2] = grey[i];
    // Each block: a ramp of 24 hues around the colour wheel through five levels from low to
    // high, at three intensities and three saturations.
    const uint8_t levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                  {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                  {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    int index = 32;
    for (const auto& v : levels) {
        const int lo = v[0], hi = v[4];
        // blue to red to yellow to green to cyan and back to blue
        for (int s = 0; s < 24; ++s, ++index) {
            int r, g, b;
            const int q = s / 4, k = s % 4;
            const int up = v[k], down = v[4 - k];
            switch (q) {
                case 0:
                    r = up;
                    g = lo;
                    b = hi;
                    break;
                case 1:
                    r = hi;
                    g = lo;
                    b = down;
                    break;
                case 2:
                    r = hi;
                    g = up;
                    b = lo;
                    break;
                case 3:
                    r = down;
                    g = hi;
                    b = lo;
                    break;
                case 4:
                    r = lo;
                    g = hi;
                    b = up;
                    break;
                default:
                    r = lo;
                    g = down;
                    b = hi;
                    break;
            }
            d[3 * index] = static_cast<uint8_t>(r);
            d[3 * index + 1] = static_cast<uint8_t>(g);
            d[3 * index + 2] = static_cast<uint8_t>(b);
        }
    }
    return d;
}

constexpr std::array<uint8_t, 768> DEFAULT_DAC = default_dac();

// The text memory after a mode set.
constexpr std::array<uint8_t, TEXT_MEMORY_BYTES> BLANK_TEXT = filled_text(' ', DEFAULT_ATTRIBUTE);

}  // namespace

Video::Video(const MachineProfile& profile)
    : profile_(profile), memory_(VIDEO_MEMORY_BYTES + 65536) {
    set_mode(3);
}

void Video::reset() {
    window_base_ = 0;
    dac_index_ = 0;
    clear_written();
    set_mode(3);
}

void Video::clear_written() {
    std::memset(memory_.data(), 0, written_end_);
    written_end_ = 65536;
}

void Video::set_mode(uint8_t mode) {
    stored_screen_ = false;
    dac_ = DEFAULT_DAC;
    cursor_row_ = cursor_column_ = 0;
    if (mode == 0x13) {
        mode_ = VideoMode::vga13;
        std::memset(memory_.data(), 0, 65536);
        return;
    }
    mode_ = VideoMode::text;
    text_rows_ = 25;
    cursor_start_ = 0x0D;  // an underline in the 16-line character cell
    cursor_end_ = 0x0E;
    text_ = BLANK_TEXT;
}

void Video::load_8x8_font() {
    if (mode_ != VideoMode::text) return;
    text_rows_ = 50;
    cursor_start_ = 6;
    cursor_end_ = 7;
}

void Video::show_text_screen(const uint8_t* screen) {
    set_mode(3);
    load_8x8_font();
    std::memcpy(text_.data(), screen, TEXT_MEMORY_BYTES);
    stored_screen_ = true;
}

void Video::set_cursor_position(uint8_t row, uint8_t column) {
    cursor_row_ = row;
    cursor_column_ = column;
}

void Video::teletype(uint8_t ch) {
    if (mode_ != VideoMode::text) return;
    switch (ch) {
        case '\r': cursor_column_ = 0; return;
        case '\n':
            if (cursor_row_ + 1 >= text_rows_) scroll_up();
            else ++cursor_row_;
            return;
        case 7: return;
        case 8:
            if (cursor_column_ > 0) --cursor_column_;
            return;
        default: break;
    }
    text_[(cursor_row_ * TEXT_COLUMNS + cursor_column_) * 2] = ch;
    if (++cursor_column_ == TEXT_COLUMNS) {
        cursor_column_ = 0;
        if (cursor_row_ + 1 >= text_rows_) scroll_up();
        else ++cursor_row_;
    }
}

void Video::scroll_up() {
    const size_t row_bytes = TEXT_COLUMNS * 2;
    std::memmove(text_.data(), text_.data() + row_bytes, row_bytes * (text_rows_ - 1));
    std::memcpy(text_.data() + row_bytes * (text_rows_ - 1), BLANK_TEXT.data(), row_bytes);
}

uint16_t Video::vbe_get_info(uint8_t* buffer) const {
    if (!profile_.vesa) return 0x4F00;  // no extension: the call leaves AX as it was
    std::memset(buffer, 0, 512);
    std::memcpy(buffer, "VESA", 4);
    buffer[4] = 0x02;  // version 1.2
    buffer[5] = 0x01;
    buffer[18] = static_cast<uint8_t>(VIDEO_MEMORY_BYTES / 65536);  // memory in 64 KB blocks
    return profile_.vesa_status;
}

uint16_t Video::vbe_get_mode_info(uint16_t mode, uint8_t* buffer) const {
    if (!profile_.vesa) return 0x4F01;
    if (mode != 0x101) return 0x014F;
    std::memset(buffer, 0, 256);
    auto put16 = [&](int at, uint16_t v) {
        buffer[at] = static_cast<uint8_t>(v);
        buffer[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(0, 0x009B);  // supported, colour, graphics
    buffer[2] = 0x07;  // window A: exists, readable, writable
    put16(4, profile_.granularity);
    put16(6, 64);
    put16(8, 0xA000);
    put16(16, 640);
    put16(18, 640);
    put16(20, 480);
    buffer[22] = 8;
    buffer[23] = 16;
    buffer[24] = 1;
    buffer[25] = 8;
    buffer[27] = 4;  // packed pixel
    return 0x004F;
}

uint16_t Video::vbe_set_mode(uint16_t mode) {
    if (!profile_.vesa || mode != 0x101) return 0x014F;
    mode_ = VideoMode::vesa101;
    stored_screen_ = false;
    clear_written();
    window_base_ = 0;
    dac_ = DEFAULT_DAC;
    return 0x004F;
}

// The fades and uploads put 256 colours at every frame: the components are taken sixteen at a
// time, in at most two stretches as the index wraps after entry 255.
UNTRACED void Video::dac_put_colours(const uint8_t* rgb, int count) {
    using Sixteen = uint8_t __attribute__((vector_size(16)));
    while (count > 0) {
        const int colours = std::min(count, 256 - dac_index_);
        const size_t bytes = 3 * static_cast<size_t>(colours);
        uint8_t* to = dac_.data() + 3 * dac_index_;
        size_t k = 0;
        for (; k + 16 <= bytes; k += 16) {
            Sixteen v;
            std::memcpy(&v, rgb + k, 16);
            v &= 0x3F;
            std::memcpy(to + k, &v, 16);
        }
        for (; k < bytes; ++k) to[k] = rgb[k] & 0x3F;
        rgb += bytes;
        count -= colours;
        dac_index_ = static_cast<uint8_t>(dac_index_ + colours);
    }
}

void Video::crtc_write(uint8_t index, uint8_t value) {
    // Only the cursor's start and end lines change what the monitor shows.
    if (index == 0x0A) cursor_start_ = value;
    else if (index == 0x0B) cursor_end_ = value;
}

}  // namespace platform
