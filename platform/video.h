// The display adapter as the programs reach it: the BIOS video services and teletype, the VESA
// extension's mode 101h with its window into video memory, the DAC and the CRTC's cursor.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine_profile.h"
#include "platform/zeroed_memory.h"

namespace platform {

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_MEMORY_BYTES = 8000;  // 80 x 50 cells of character and attribute
constexpr uint32_t VIDEO_MEMORY_BYTES = 1024 * 1024;

enum class VideoMode : uint8_t { text = 0x03, vga13 = 0x13, vesa101 = 0xFF };

// Text memory with every cell the character in the attribute.
constexpr std::array<uint8_t, TEXT_MEMORY_BYTES> filled_text(uint8_t character, uint8_t attribute) {
    std::array<uint8_t, TEXT_MEMORY_BYTES> t{};
    for (int i = 0; i < TEXT_MEMORY_BYTES; i += 2) {
        t[i] = character;
        t[i + 1] = attribute;
    }
    return t;
}

class Video {
public:
    explicit Video(const MachineProfile& profile);
    // As at start: mode 3, the default colours, the video memory all zeros.
    void reset();

    // ---- BIOS video ----
    void set_mode(uint8_t mode);  // 3 or 13h
    void load_8x8_font();
    void set_cursor_position(uint8_t row, uint8_t column);
    // The BIOS teletype: one character at the cursor (CR, LF, BEL and BS move it instead).
    void teletype(uint8_t ch);
    // Mode 3, the 8x8 font, then the 8000 bytes of screen into the text memory.
    void show_text_screen(const uint8_t* screen);
    uint8_t* text() { return text_.data(); }
    const uint8_t* text() const { return text_.data(); }
    uint8_t* vga13_screen() { return memory_.data(); }  // mode 13h, 64000 bytes at A000h

    // ---- VESA extension, DAC and CRTC ----
    uint16_t vbe_get_info(uint8_t* buffer) const;  // status word
    uint16_t vbe_get_mode_info(uint16_t mode, uint8_t* buffer) const;
    uint16_t vbe_set_mode(uint16_t mode);
    // Inline: the drawing moves the window at every 64 KB.
    uint16_t vbe_set_window(uint16_t position) {
        const uint64_t base = static_cast<uint64_t>(position) * profile_.granularity * 1024;
        window_base_ = static_cast<uint32_t>(std::min<uint64_t>(base, VIDEO_MEMORY_BYTES));
        written_end_ = std::max(written_end_, window_base_ + 65536);
        return 0x004F;
    }
    uint8_t* window() { return memory_.data() + window_base_; }  // the 64 KB of window A
    void dac_set_index(uint8_t index) { dac_index_ = index; }    // port 3C8h
    // Port 3C9h, three writes (red, green, blue) for each of count colours from rgb on.
    void dac_put_colours(const uint8_t* rgb, int count);
    void dac_put(uint8_t red, uint8_t green, uint8_t blue) {
        const uint8_t rgb[3] = {red, green, blue};
        dac_put_colours(rgb, 1);
    }
    void crtc_write(uint8_t index, uint8_t value);

    // ---- what the monitor shows ----
    VideoMode mode() const { return mode_; }
    int text_rows() const { return text_rows_; }
    uint8_t cursor_row() const { return cursor_row_; }
    uint8_t cursor_column() const { return cursor_column_; }
    bool cursor_visible() const { return !(cursor_start_ & 0x20); }
    uint8_t cursor_start() const { return cursor_start_ & 0x1F; }
    uint8_t cursor_end() const { return cursor_end_; }
    const uint8_t* memory() const { return memory_.data(); }
    const std::array<uint8_t, 768>& dac() const { return dac_; }
    uint32_t window_base() const { return window_base_; }
    bool showing_stored_screen() const { return stored_screen_; }

private:
    void scroll_up();
    // All of memory_ zeros again, by writing over the part up to written_end_.
    void clear_written();

    const MachineProfile& profile_;
    VideoMode mode_ = VideoMode::text;
    std::array<uint8_t, TEXT_MEMORY_BYTES> text_{};
    int text_rows_ = 25;
    uint8_t cursor_row_ = 0, cursor_column_ = 0;
    uint8_t cursor_start_ = 6, cursor_end_ = 7;
    ZeroedMemory memory_;
    uint32_t window_base_ = 0;
    // The end of the part of memory_ that a program could have written since it was last all
    // zeros: the first 64 KB (mode 13h, and the window at its start), and every 64 KB the window
    // was moved onto. Mode 101h's clearing writes zeros over only that part, so clearing a
    // screen that was drawn costs no page faults and clearing one that was not costs little.
    uint32_t written_end_ = 65536;
    std::array<uint8_t, 768> dac_{};
    uint8_t dac_index_ = 0;
    bool stored_screen_ = false;
};

}  // namespace platform
