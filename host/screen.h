// What the PC's monitor shows, as an RGB picture, and the text screen as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace host {

extern const uint8_t FONT_8X16[256][16];
extern const uint8_t FONT_8X8[256][8];

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3
};

// The 16 colours of text attributes.
extern const uint8_t TEXT_COLOURS[16][3];

// The screen in its own resolution: 640x400 for the text modes (8x16 or 8x8 cells), 320x200
// for mode 13h, 640x480 for mode 101h. The frame count times the text blink and the cursor.
void render_screen(const platform::Pc& pc, Image& out);
void render_screen(const platform::Pc& pc, Image& out, uint64_t frame);
// Indexed to RGB through the DAC, for the graphics modes; writes width x height pixels.
void render_indexed(const uint8_t* pixels, const std::array<uint8_t, 768>& dac, int width,
                    int height, uint8_t* rgb);

// What the picture at this frame is made of (mode, cursor, blink phases, DAC and the screen's
// memory): two equal signatures are two equal pictures, so an unchanged screen need not be
// drawn again.
void screen_signature(const platform::Pc& pc, uint64_t frame, std::vector<uint8_t>& out);

// Where the picture goes in an output of width x height pixels: every mode fills a 4:3 area, as
// on the PC's monitor, at a whole multiple of 640x480 where one fits, centred.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};
Placement place_picture(int width, int height);

// Whether the monitor shows a text screen with something on it: such a screen (the end screen)
// stays up after the program has ended, until a key.
bool text_left_on_screen(const platform::Pc& pc);

// The rows of the text screen as UTF-8, one line each.
std::string text_dump(const platform::Pc& pc);
// The rows as coloured text for a terminal (ANSI colours).
std::string ansi_dump(const platform::Pc& pc, int rows);

bool write_png(const std::string& path, const Image& image);
// The same into an open file, which it closes.
bool write_png(int fd, const Image& image);

}  // namespace host
