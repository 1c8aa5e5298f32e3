/*
 * Builds PCX files byte by byte, runs the viewer on them and checks the pixels and palette it
 * leaves in video memory and the palette registers. pack_pcx makes the picture data and pcx_file
 * puts the header before it and the palette after it, with or without the marker byte between
 * them. The cases concentrate on the edges: odd runs, short files and files over 65535 bytes. One
 * test shows a file written by netpbm, and the last calls pcx_mismatch directly on altered
 * headers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/viewers/viewer_run.h"

using viewer_test::append;
using viewer_test::view;
using viewer_test::Viewed;

namespace {

// Words are little-endian, low byte first: 3F 01 is 0x013F, or 319. The minimum coordinates stay
// 0, so the size is each maximum plus one, 320 by 200. Byte 3 is the depth of 8 bits and byte 65
// the number of planes.
std::vector<uint8_t> pcx_header() {
    std::vector<uint8_t> h(128, 0);
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    h[8] = 0x3F;  // x max 319
    h[9] = 0x01;
    h[10] = 0xC7;  // y max 199
    h[65] = 1;
    h[66] = 0x40;  // 320 bytes per line
    h[67] = 0x01;
    return h;
}

// The run-length rule as a PCX writer uses it, line by line: runs of up to 63, single
// bytes below C0h stored as they are.
std::vector<uint8_t> pack_pcx(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    // A run never crosses a line. The pixel count must be a multiple of 320, or the last line
    // would read past the vector.
    for (size_t row = 0; row < pixels.size(); row += 320) {
        for (size_t i = row; i < row + 320;) {
            size_t run = 1;
            while (i + run < row + 320 && run < 63 && pixels[i + run] == pixels[i]) ++run;
            // A byte of C0h or more in the file is read as a count, so even a single pixel that
            // high needs one in front of it: C5h is written as C1 C5, while 10h is written as it
            // is. The longest run, 63, gives FFh.
            if (run > 1 || pixels[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + run));
            out.push_back(pixels[i]);
            i += run;
        }
    }
    return out;
}

// Without the marker the palette follows the picture data directly, which lets a case put a chosen
// byte right before it.
std::vector<uint8_t> pcx_file(const std::vector<uint8_t>& data, const std::vector<uint8_t>& palette,
                              bool marker = true) {
    std::vector<uint8_t> f = pcx_header();
    append(f, data);
    if (marker) f.push_back(0x0C);
    append(f, palette);
    return f;
}

// Falls by 5 from 255 and wraps, so the first byte is 255 and a palette read one byte off does not
// match.
std::vector<uint8_t> test_palette() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(255 - (i * 5) % 256);
    return p;
}

std::vector<uint8_t> screen_of(const Viewed& v) {
    return {v.video.begin(), v.video.begin() + 64000};
}

struct PcxCase {
    const char* name;
    std::optional<std::vector<uint8_t>> file;
    std::function<void(const Viewed&)> check;
};

TEST(PcxView, Cases) {
    const std::vector<uint8_t> pal = test_palette();
    std::vector<uint8_t> picture(64000);
    // The left 200 columns hold runs of ten equal pixels, and the rest change from pixel to pixel
    // and often reach C0h or more. Both forms the packer can write therefore occur.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>((i % 320) < 200 ? (i / 320 + (i % 320) / 10) : i * 31);
    auto palette_is = [](const Viewed& v, const std::vector<uint8_t>& rgb8) {
        for (int i = 0; i < 768; ++i) ASSERT_EQ(rgb8[i] >> 2, v.dac[i]) << "palette byte " << i;
    };
    // Also requires the rest of the 65536 bytes to be 0, so an empty list stands for a wholly
    // blank screen.
    auto starts_with = [](const Viewed& v, const std::vector<uint8_t>& pixels) {
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], v.video[i]) << "pixel " << i;
        for (size_t i = pixels.size(); i < 65536; ++i) ASSERT_EQ(0, v.video[i]) << "pixel " << i;
    };

    // Over 65535 bytes: picture data padded with runs of count 0, a palette at 65535 - 768
    // and another at the real end of the file.
    std::vector<uint8_t> long_file = pcx_header();
    append(long_file, {0x05, 0xC3, 0xC8});
    while (long_file.size() < 65535 - 768) append(long_file, {0xC0, 0x11});
    // Padding goes in two bytes at a time from 131, and 64767 - 131 is even, so it lands exactly.
    // If the start ever changed to an even length, this would cut the extra byte and keep the
    // palette in place.
    long_file.resize(65535 - 768);
    // The first occupies the last 768 of the first 65535 bytes, the other the real end of the
    // file. They show as 32 and 63, so taking the wrong one is noticed.
    const std::vector<uint8_t> first_palette(768, 0x80), end_palette(768, 0xFC);
    append(long_file, first_palette);
    append(long_file, std::vector<uint8_t>(4000, 0x42));
    append(long_file, end_palette);

    std::vector<uint8_t> tiny(500);
    for (size_t i = 0; i < tiny.size(); ++i) tiny[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> tiny_palette(768, 0);
    // 768 - 500 = 268: the bytes there are fill the end of the palette and the missing ones in
    // front count as 0.
    std::copy(tiny.begin(), tiny.end(), tiny_palette.begin() + 268);

    const PcxCase cases[] = {
        {"missing file", std::nullopt,
         [](const Viewed& v) {
             EXPECT_EQ(platform::VideoMode::text, v.mode_shown);
             EXPECT_EQ("error appears.....", v.message);
         }},
        {"a standard file: 64000 pixels, the marker byte dropped", pcx_file(pack_pcx(picture), pal),
         [&](const Viewed& v) {
             EXPECT_EQ(platform::VideoMode::vga13, v.mode_shown);
             EXPECT_EQ(picture, screen_of(v));
             // The marker byte comes straight after the last run; drawn as a pixel it would show
             // here.
             EXPECT_EQ(0, v.video[64000]);
             palette_is(v, pal);
         }},
        {"a pixel of C0h or more as a run of one, a run of count 0 skipped",
         pcx_file({0xC1, 0xC5, 0xC0, 0x77, 0x10, 0xC3, 0xFF, 0xC1, 0x00}, pal),
         [&](const Viewed& v) {
             // C1 C5 gives one C5, C0 77 gives nothing, 10 stands for itself, C3 FF gives three FF
             // and C1 00 one 00. The final 0C is the marker byte, drawn as a pixel because the
             // picture data ends before the screen is full.
             starts_with(v, {0xC5, 0x10, 0xFF, 0xFF, 0xFF, 0x00, 0x0C});
         }},
        {"a run byte last before the palette takes the palette's first byte",
         pcx_file({0x01, 0xC2}, pal, false),
         [&](const Viewed& v) {
             // C2 asks for two pixels but is the last byte of the picture data, so the colour
             // comes from the next byte in the file, pal[0]. That byte still counts as part of the
             // palette as well.
             starts_with(v, {0x01, pal[0], pal[0]});
             palette_is(v, pal);
         }},
        {"over 65535 bytes: the palette from the last 768 bytes read", long_file,
         [&](const Viewed& v) {
             // 05 is a single pixel and C3 C8 three more; the thousands of C0 11 pairs after them
             // add none.
             starts_with(v, {0x05, 0xC8, 0xC8, 0xC8});
             palette_is(v, first_palette);
         }},
        {"an empty file: no picture, a black palette", std::vector<uint8_t>{},
         [&](const Viewed& v) {
             EXPECT_EQ(platform::VideoMode::vga13, v.mode_shown);
             starts_with(v, {});
             palette_is(v, std::vector<uint8_t>(768, 0));
         }},
        {"shorter than 768 bytes: the palette from what there is, at its end", tiny,
         [&](const Viewed& v) {
             starts_with(v, {});
             palette_is(v, tiny_palette);
         }},
        {"header and palette only", pcx_file({}, pal, false),
         [&](const Viewed& v) {
             starts_with(v, {});
             palette_is(v, pal);
         }},
    };
    for (const PcxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Viewed v = view(tools::run_pcxview, "testgfx.pcx", c.file);
        viewer_test::expect_ended_by_esc(v);
        c.check(v);
    }
}

// A file written by netpbm's encoder shows pixel for pixel the image it was made from.
TEST(PcxView, ShowsWhatARealEncoderWrote) {
    if (std::system("command -v ppmtopcx > /dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm missing";
    test_support::TempDir dir;
    const std::vector<uint8_t> index = viewer_test::interop_picture();
    // A binary PPM holds colours and no colour numbers: three bytes for each pixel, 192000 after
    // the header.
    std::string ppm = "P6\n320 200\n255\n";
    for (uint8_t c : index) {
        for (uint8_t b : viewer_test::interop_colour(c)) ppm += static_cast<char>(b);
    }
    dir.write("in.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
    const std::string cmd = "ppmtopcx -8bit " + (dir.path() / "in.ppm").string() + " > " +
                            (dir.path() / "testgfx.pcx").string() + " 2>/dev/null";
    // The tool is known to be present by now, so a failure here fails the test and does not skip
    // it.
    ASSERT_EQ(0, std::system(cmd.c_str()));
    const std::vector<uint8_t> file = dir.read("testgfx.pcx");
    // In a longer file the viewer would take its palette from the last bytes it reads and not from
    // the end of the file, and the comparison below would mean nothing.
    ASSERT_LE(file.size(), 65535u);

    const Viewed v = view(tools::run_pcxview, "testgfx.pcx", file);
    EXPECT_EQ(platform::VideoMode::vga13, v.mode_shown);
    int high_pixels = 0;
    for (int i = 0; i < 64000; ++i) {
        // Compares colours and not pixel values, because the encoder had no colour numbers to keep
        // and may order its palette differently.
        const std::array<uint8_t, 3> want = viewer_test::interop_colour(index[i]);
        const std::array<uint8_t, 3> shown = v.colour_at(static_cast<size_t>(i));
        for (int k = 0; k < 3; ++k) ASSERT_EQ(want[k] >> 2, shown[k]) << "pixel " << i;
        high_pixels += v.video[i] >= 0xC0;
    }
    EXPECT_GT(high_pixels, 0);  // the file held pixels stored as runs of one
}

}  // namespace

namespace {

// What pcxview says on stderr of a file it shows: nothing for the form it is made for.
TEST(PcxView, SaysWhatAFileIsWhenItIsNotTheFormItShows) {
    // The picture data is 2000 single pixels of value 1, far less than a screen; the good file is
    // still expected to draw no message, so the amount of data is not reported.
    const std::vector<uint8_t> good = pcx_file(std::vector<uint8_t>(2000, 1), test_palette());
    std::vector<uint8_t> planes = good, narrow = good,
                         unmarked = pcx_file(std::vector<uint8_t>(2000, 1), test_palette(), false);
    planes[65] = 3;
    // The maximum becomes 0x003F, or 63, and the width is one more.
    narrow[8] = 0x3F, narrow[9] = 0;  // 64 wide
    // cut is passed separately from the bytes: the same good file draws no message without it and
    // the message about length with it.
    const struct {
        std::vector<uint8_t> file;
        bool cut;
        const char* said;
    } cases[] = {
        {good, false, ""},
        {planes, false, "is a 320x200 picture of 8 bits in 3 planes"},
        {narrow, false, "is a 64x200 picture of 8 bits in 1 plane"},
        {unmarked, false, "has no 256-colour palette"},
        {std::vector<uint8_t>(900, 'a'), false, "is no PCX picture"},
        {good, true, "is longer than 65535 bytes"},
    };
    for (const auto& c : cases) {
        const std::string said = tools::pcx_mismatch(c.file, c.cut);
        EXPECT_EQ(0u, said.find(c.said)) << said;
        // Needed for the good file, where the search above succeeds on any text: there must be a
        // message exactly when one is expected.
        EXPECT_EQ(said.empty(), *c.said == 0) << said;
    }
}

}  // namespace
