// What the PC's monitor shows, as an RGB picture, and the text screen as text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace host {

extern const uint8_t FONT_8X16[256][16];
extern const uint8_t FONT_8X8[256][8];

// The monitor's picture: a colour index for each pixel and the colours they stand for (no mode
// of the PC shows more than 256 at once).
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;         // width x height indices
    std::array<uint8_t, 768> palette{};  // 8-bit red, green and blue of each index
    int colours = 256;                   // the indices in use are below this
};

// The 8-bit red, green and blue of a DAC's 6-bit entries, as the monitor shows them.
std::array<uint8_t, 768> dac_colours(const std::array<uint8_t, 768>& dac);

// The 16 colours of text attributes.
extern const uint8_t TEXT_COLOURS[16][3];

// The screen in its own resolution: 640x400 for the text modes (8x16 or 8x8 cells), 320x200
// for mode 13h, 640x480 for mode 101h. The frame count times the text blink and the cursor.
void render_screen(const platform::Pc& pc, Image& out);
void render_screen(const platform::Pc& pc, Image& out, uint64_t frame);

// The ways of turning a picture into RGB: the plain one everywhere, a wide one where the CPU has
// AVX-512 with byte permutes. All give the same bytes.
enum class RgbPath { plain, avx512 };
bool supported(RgbPath path);
// Turns pictures into RGB (width x height x 3 bytes), keeping the palette's tables from one
// picture to the next: they are made again only when the colours change.
class RgbConverter {
public:
    explicit RgbConverter(RgbPath path);
    RgbConverter();  // the widest path this CPU runs
    void convert(const Image& image, uint8_t* rgb);

private:
    RgbPath path_;
    std::array<uint8_t, 768> palette_{};
    bool made_ = false;
    alignas(64) uint8_t planes_[3][256];  // red, green and blue of each index
    uint32_t packed_[256];                // red, green, blue and a zero byte of each index
};
// The picture as RGB, for tests and the odd picture.
std::vector<uint8_t> to_rgb(const Image& image);

// What the picture at this frame is made of (mode, cursor, blink phases, DAC and the screen's
// memory): two equal signatures are two equal pictures, so an unchanged screen need not be
// drawn again.
void screen_signature(const platform::Pc& pc, uint64_t frame, std::vector<uint8_t>& out);

// The picture's own size in the mode on display, as render_screen makes it.
struct PictureSize {
    int width, height;
};
PictureSize picture_size(const platform::Pc& pc);

// The point (x, y) of the monitor's 4:3 picture shown width x height pixels large (the headless
// script's 640x480, the picture's place in a window) in the pixels of the mode on display, as
// the program's targets are; nullopt off the picture.
struct ModePoint {
    uint16_t x, y;
};
std::optional<ModePoint> point_in_mode(const platform::Pc& pc, double x, double y, double width,
                                       double height);
// The program's target under that point, if any; and a tap there (false when it hits none).
const platform::Target* target_at(const platform::Pc& pc, double x, double y, double width,
                                  double height);
bool tap_picture(platform::Pc& pc, double x, double y, double width, double height);

// Where the picture goes in an output of width x height pixels: every mode fills a 4:3 area, as
// on the PC's monitor, centred. whole: at the largest whole multiple of 640x480 that fits, and
// where none does, the largest 4:3 area. fill: the largest area of 4k x 3k pixels that fits, so
// that the 640x480 picture keeps square pixels, each shown, nearest-neighbour, at most one
// output pixel wider or taller than another.
enum class Scaling { whole, fill };
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
};
Placement place_picture(int width, int height, Scaling scaling = Scaling::whole);

// Whether the monitor shows a text screen with something on it: such a screen (the end screen)
// stays up after the program has ended, until a key.
bool text_left_on_screen(const platform::Pc& pc);

// The rows of the text screen as UTF-8, one line each.
std::string text_dump(const platform::Pc& pc);
// The rows as coloured text for a terminal (ANSI colours).
std::string ansi_dump(const platform::Pc& pc, int rows);

// A PNG file of the picture, whole or not at all (host/new_file.h).
bool write_png(const std::string& path, const Image& image);
class OutputFile;
// Into a file being written; false when the file has failed. The caller commits it.
bool write_png(OutputFile& out, const Image& image);

}  // namespace host
