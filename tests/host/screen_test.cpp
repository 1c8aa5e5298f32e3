// The monitor's picture: when it changes, its RGB on every path, and its PNG as read back.
#include <gtest/gtest.h>
#include <png.h>

#include <random>

#include "host/screen.h"
#include "tests/support/test_pc.h"

namespace {

// Checks the chain that turns a PC's screen into a picture: the signature that tells whether a
// redraw is due, the rendering into palette indexes, the conversion of indexes to RGB and the PNG
// file. The tests set up video memory, cursor and palette on an emulated PC, or fill an image by
// hand, and compare the outcome with known pixels or with a slow reference conversion. Random
// content comes from generators with fixed seeds, so a failing run repeats exactly.
std::vector<uint8_t> signature(const platform::Pc& pc, uint64_t frame) {
    std::vector<uint8_t> s;
    host::screen_signature(pc, frame, s);
    return s;
}

TEST(Screen, TheSignatureTakesABlinkPhaseOnlyWhereSomethingBlinks) {
    // Frames 0, 8 and 16 differ in the cursor's phase (0 and 8) and the characters' (0 and 16).
    struct Case {
        const char* what;
        bool cursor, blinking_cell, graphics;
        bool cursor_phase_counts, blink_phase_counts;
    } cases[] = {
        {"a still text screen", false, false, false, false, false},
        {"the cursor shown", true, false, false, true, false},
        {"a blinking character", false, true, false, false, true},
        {"both", true, true, false, true, true},
        {"a graphics screen", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        test_support::TestPc t;
        t.pc->print_string("Hello$");
        t.pc->crtc_write(0x0A, c.cursor ? 6 : 0x20);  // bit 5: the cursor off
        // Byte 163 is the attribute of cell 81, the second cell of the second row at 80 columns.
        // 0x87 is grey on black with bit 7, the blink bit, set.
        if (c.blinking_cell) t.pc->text_memory()[2 * 81 + 1] = 0x87;
        if (c.graphics) t.pc->vbe_set_mode(0x101);
        // Frames 0 and 8 differ in the cursor's phase alone, frames 8 and 24 in the characters'
        // alone, so each comparison isolates one kind of blinking.
        EXPECT_EQ(c.cursor_phase_counts, signature(*t.pc, 0) != signature(*t.pc, 8)) << c.what;
        EXPECT_EQ(c.blink_phase_counts, signature(*t.pc, 8) != signature(*t.pc, 24)) << c.what;
        // Whatever the phases, an equal signature is an equal picture.
        host::Image a, b;
        // The check goes one way: differing signatures may still give the same picture, which
        // costs only a needless redraw, but equal ones must never hide a change.
        for (uint64_t frame : {8, 16, 24}) {
            host::render_screen(*t.pc, a, 0);
            host::render_screen(*t.pc, b, frame);
            if (signature(*t.pc, 0) == signature(*t.pc, frame)) {
                EXPECT_EQ(a.pixels, b.pixels) << c.what << ", frame " << frame;
            }
        }
    }
}

TEST(Screen, TheCursorTakesTheColourOfItsCellsCharacters) {
    test_support::TestPc t;
    t.pc->text_memory()[1] = 0x1E;  // yellow on blue
    t.pc->set_cursor_position(0, 0);
    host::Image image;
    host::render_screen(*t.pc, image, 0);
    // The 8x16 cell's cursor lines (the underline, 13 and 14 after a mode set) and one above.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(14, image.pixels[13 * 640 + x]);
        EXPECT_EQ(14, image.pixels[14 * 640 + x]);
        EXPECT_EQ(1, image.pixels[12 * 640 + x]);
    }
    host::render_screen(*t.pc, image, 8);  // the cursor's off phase
    EXPECT_EQ(1, image.pixels[13 * 640]);
}

// The RGB of a picture, pixel by pixel.
std::vector<uint8_t> reference_rgb(const host::Image& image) {
    // Index p has its red, green and blue at bytes 3p to 3p + 2 of the palette; index 5 takes
    // bytes 15 to 17.
    std::vector<uint8_t> rgb;
    for (uint8_t p : image.pixels)
        rgb.insert(rgb.end(), &image.palette[3 * p], &image.palette[3 * p] + 3);
    return rgb;
}

TEST(Screen, EveryRgbPathGivesEachPixelsPaletteColour) {
    std::mt19937 random(7);
    std::vector<host::RgbPath> paths = {host::RgbPath::plain};
    // The AVX-512 path is tried only where the CPU supports it, since its instructions would fault
    // elsewhere.
    if (host::supported(host::RgbPath::avx512)) paths.push_back(host::RgbPath::avx512);
    for (host::RgbPath path : paths) {
        // One converter serves all the sizes and palettes of a path, so anything it wrongly kept
        // from an earlier picture would show.
        host::RgbConverter converter(path);
        // Sizes that are and are not whole groups of 64 pixels; few colours and all of them.
        for (int colours : {16, 128, 256}) {
            // With three rows, the widths give 1920 and 960 pixels (30 and 15 whole groups of 64),
            // 183 (two groups and 55 over) and 3 (less than one group).
            for (int width : {640, 320, 61, 1}) {
                host::Image image;
                image.width = width;
                image.height = 3;
                image.colours = colours;
                for (auto& v : image.palette) v = static_cast<uint8_t>(random());
                image.pixels.resize(static_cast<size_t>(width) * 3);
                for (auto& p : image.pixels) p = static_cast<uint8_t>(random() % colours);
                // The extra last byte is a guard: it must still be 0xAA after the conversion, and
                // is dropped before the comparison.
                std::vector<uint8_t> rgb(3 * image.pixels.size() + 1, 0xAA);
                converter.convert(image, rgb.data());
                EXPECT_EQ(0xAA, rgb.back()) << "wrote past the picture";
                rgb.pop_back();
                EXPECT_EQ(reference_rgb(image), rgb) << "path " << static_cast<int>(path) << ", "
                                                     << colours << " colours, width " << width;
            }
        }
    }
    if (paths.size() == 1) GTEST_SKIP() << "this CPU has no AVX-512 byte permutes";
}

TEST(Screen, TheConverterFollowsAChangeOfPalette) {
    host::Image image;
    image.width = 64;
    image.height = 1;
    image.pixels.assign(64, 5);
    host::RgbConverter converter;
    std::vector<uint8_t> rgb(3 * 64);
    // Byte 15 is the red of index 5, the index of every pixel here.
    image.palette[15] = 10;
    converter.convert(image, rgb.data());
    EXPECT_EQ(10, rgb[0]);
    image.palette[15] = 20;  // a fade step, or a new palette
    converter.convert(image, rgb.data());
    EXPECT_EQ(20, rgb[3 * 63]);
}

// A PNG file's pixels as RGB, as an image viewer reads them; empty when it cannot be read.
std::vector<uint8_t> read_png_rgb(const std::filesystem::path& file, png_uint_32& colour_type) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return {};
    // The format describes the file only until the next line replaces it with the layout wanted;
    // the buffer size is then computed from the new one.
    colour_type = png.format & PNG_FORMAT_FLAG_COLORMAP;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

TEST(Screen, AShotReadsBackAsTheMonitorsPixelsWithItsPalette) {
    test_support::TestPc t;
    std::mt19937 random(11);
    struct Case {
        const char* name;
        std::function<void(platform::Pc&)> set_up;
    } cases[] = {
        {"text",
         [&](platform::Pc& pc) {
             for (int i = 0; i < 4000; ++i) pc.text_memory()[i] = static_cast<uint8_t>(random());
         }},
        {"vesa",
         [&](platform::Pc& pc) {
             pc.vbe_set_mode(0x101);
             // The DAC takes 6-bit levels, 0 to 63. Red holds the low six bits of i and blue the
             // high six, so no two entries are alike and a wrong index shows as a wrong colour:
             // entry 70 is 6, 57, 17.
             for (int i = 0; i < 256; ++i)
                 pc.dac_write(static_cast<uint8_t>(i), static_cast<uint8_t>(i % 64),
                              static_cast<uint8_t>(63 - i % 64), static_cast<uint8_t>(i / 4));
             for (uint32_t i = 0; i < 65536; ++i)
                 pc.window()[i] = static_cast<uint8_t>(random() % 8 == 0 ? random() : i / 640);
         }},
    };
    // Both cases share one PC, so the text case has to come first: the other leaves it in graphics
    // mode.
    for (const Case& c : cases) {
        c.set_up(*t.pc);
        host::Image image;
        host::render_screen(*t.pc, image);
        const std::filesystem::path file = t.dir.path() / (std::string(c.name) + ".png");
        ASSERT_TRUE(host::write_png(file.string(), image)) << c.name;
        png_uint_32 indexed = 0;
        const std::vector<uint8_t> read = read_png_rgb(file, indexed);
        ASSERT_FALSE(read.empty()) << c.name;
        EXPECT_TRUE(indexed) << c.name << ": not written with the screen's palette";
        EXPECT_EQ(host::to_rgb(image), read) << c.name;
    }
}

}  // namespace
