/*
 * Builds chunky picture files in memory, runs the viewer on them and compares the video memory,
 * palette and message it leaves with what the bytes should give. The builders nest: pixels are
 * packed into a body, chunk wraps it, lbm_file joins the chunks, and view returns a Viewed for the
 * expect helpers to examine. One test also has netpbm decode the same file, so that the builders
 * are not judged by the viewer alone. The last test calls lbm_mismatch directly and runs no
 * viewer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "tests/viewers/viewer_run.h"

using viewer_test::append;
using viewer_test::put_u32_be;
using viewer_test::view;
using viewer_test::Viewed;

namespace {

// The length is that of the data alone: a pad byte keeps the next chunk on an even offset but is
// not counted. Three bytes of data give 4 + 4 + 3 + 1 = 12 bytes with a length of 3. The id must
// have at least four characters.
std::vector<uint8_t> chunk(const char* id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(id, id + 4);
    put_u32_be(out, static_cast<uint32_t>(data.size()));
    append(out, data);
    if (data.size() % 2) out.push_back(0);
    return out;
}

// Words are big-endian: 0x0140 is 320 and 0x00C8 is 200, given once for the picture and again for
// the page. Byte 8 is the depth of 8 bits and byte 10 the compression, 1 for ByteRun1; the
// mismatch test below changes single bytes by these offsets.
std::vector<uint8_t> bitmap_header() {
    return {0x01, 0x40, 0x00, 0xC8, 0, 0, 0, 0, 8, 0, 1, 0, 0, 0, 10, 11, 0x01, 0x40, 0x00, 0xC8};
}

// A chunky picture file: FORM "PBM " with the chunks in the order given.
std::vector<uint8_t> lbm_file(const std::vector<std::vector<uint8_t>>& chunks) {
    // The form type belongs to the body, so the FORM size counts it along with the chunks, but not
    // the eight bytes of "FORM" and the size itself.
    std::vector<uint8_t> body = {'P', 'B', 'M', ' '};
    for (const auto& c : chunks) append(body, c);
    std::vector<uint8_t> out = {'F', 'O', 'R', 'M'};
    put_u32_be(out, static_cast<uint32_t>(body.size()));
    append(out, body);
    return out;
}

// Steps of 7 make neighbouring components differ, so a palette read from a shifted offset does not
// match. The first colour is 0, 7, 14.
std::vector<uint8_t> test_palette() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>((i * 7) & 0xFF);
    return p;
}

// ByteRun1 as an IFF writer packs it, row by row: runs of three or more equal bytes are
// replicated, everything else goes in literals of up to 128 bytes.
std::vector<uint8_t> pack_byterun1(const std::vector<uint8_t>& pixels, size_t row_bytes) {
    std::vector<uint8_t> out;
    // Runs and literals end at the row's end. The pixel count must be a multiple of row_bytes, or
    // the last row would read past the vector.
    for (size_t row = 0; row < pixels.size(); row += row_bytes) {
        const size_t end = row + row_bytes;
        size_t i = row;
        while (i < end) {
            size_t run = 1;
            while (i + run < end && run < 128 && pixels[i + run] == pixels[i]) ++run;
            if (run >= 3) {
                // A control byte n above 128 repeats the next byte 257 - n times: a run of 3 is
                // written as 254 and the longest, 128, as 129 (81h). 80h is never produced.
                out.push_back(static_cast<uint8_t>(257 - run));
                out.push_back(pixels[i]);
                i += run;
                continue;
            }
            // Collects bytes until three equal ones begin, the row ends or 128 are taken. A pair
            // stays inside the literal. The run at i was shorter than three, so at least one byte
            // is taken and lit - 1 below cannot wrap.
            size_t lit = 0;
            while (i + lit < end && lit < 128 &&
                   !(i + lit + 2 < end && pixels[i + lit] == pixels[i + lit + 1] &&
                     pixels[i + lit] == pixels[i + lit + 2]))
                ++lit;
            out.push_back(static_cast<uint8_t>(lit - 1));
            out.insert(out.end(), pixels.begin() + static_cast<long>(i),
                       pixels.begin() + static_cast<long>(i + lit));
            i += lit;
        }
    }
    return out;
}

// Literals of 128 pixels each: a body stored without compression.
std::vector<uint8_t> uncompressed(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < pixels.size(); i += 128) {
        // Each full block costs 129 bytes for 128 pixels, so a screen of 64000 takes 500 blocks
        // and 64500 bytes. That is an even length, so chunk adds no padding to it.
        const size_t n = std::min<size_t>(128, pixels.size() - i);
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), pixels.begin() + static_cast<long>(i),
                   pixels.begin() + static_cast<long>(i + n));
    }
    return out;
}

// The value changes every 7 columns, which gives the packer short runs, and rises by 3 from row to
// row, so a picture shifted by a line does not match. Sums over 255 wrap.
std::vector<uint8_t> test_picture() {
    std::vector<uint8_t> p(64000);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>((i / 320) * 3 + (i % 320) / 7);
    return p;
}

// The palette registers hold 6 bits per component, so a file value of 255 is expected as 63.
void expect_palette(const Viewed& v, const std::vector<uint8_t>& rgb8) {
    for (int i = 0; i < 768; ++i) ASSERT_EQ(rgb8[i] >> 2, v.dac[i]) << "palette byte " << i;
}

// The picture fills 64000 of the 65536 bytes of video memory. The rest must still be 0, which
// shows that unpacking stopped at the end of the screen.
void expect_screen(const Viewed& v, const std::vector<uint8_t>& pixels) {
    for (size_t i = 0; i < 64000; ++i) ASSERT_EQ(pixels[i], v.video[i]) << "pixel " << i;
    for (size_t i = 64000; i < 65536; ++i) ASSERT_EQ(0, v.video[i]) << "past the screen " << i;
}

// A file of nullopt means that none exists, which is a different case from an empty vector, a file
// of no bytes.
struct LbmCase {
    const char* name;
    std::optional<std::vector<uint8_t>> file;
    std::function<void(const Viewed&)> check;
};

TEST(LbmView, Cases) {
    const std::vector<uint8_t> pal = test_palette();
    const std::vector<uint8_t> picture = test_picture();
    auto shows_message = [](const char* text) {
        return [text](const Viewed& v) {
            EXPECT_EQ(platform::VideoMode::text, v.mode_shown);
            EXPECT_EQ(text, v.message);
        };
    };
    auto shows = [&](const std::vector<uint8_t>& pixels) {
        // The pixels are copied into the check, while pal is held by reference, so the returned
        // check must be used while this test is running.
        return [&, pixels](const Viewed& v) {
            EXPECT_EQ(platform::VideoMode::vga13, v.mode_shown);
            expect_screen(v, pixels);
            expect_palette(v, pal);
        };
    };

    // Over 65535 bytes: a padding chunk pushes the end of an uncompressed body past the limit.
    const std::vector<uint8_t> long_file = lbm_file(
        {chunk("BMHD", bitmap_header()), chunk("CMAP", pal),
         chunk("ANNO", std::vector<uint8_t>(2000, 'x')), chunk("BODY", uncompressed(picture))});
    std::vector<uint8_t> cut_picture(64000, 0);
    {
        // The offset of the first body byte: 12 bytes of FORM header, 28 of BMHD, 776 of CMAP,
        // 2008 of ANNO and 8 of BODY header make 2832. Subtracting the body's length works because
        // the body has no pad byte.
        const size_t body = long_file.size() - uncompressed(picture).size();
        const size_t available = 65535 - body;
        // Counts the pixels in the part that is read. 65535 - 2832 leaves 62703 bytes, which is
        // 486 whole blocks of 129 and 9 bytes over: a control byte and 8 pixels. That makes 486 *
        // 128 + 8 = 62216 pixels; the rest of the screen stays 0.
        const size_t pixels = available / 129 * 128 + (available % 129 ? available % 129 - 1 : 0);
        std::copy(picture.begin(), picture.begin() + static_cast<long>(pixels),
                  cut_picture.begin());
    }

    std::vector<uint8_t> runs_over_the_end = {0x81, 5};  // 128 pixels of colour 5
    std::vector<uint8_t> over_end_pixels(64000, 0);
    {
        // 499 runs of 128 fill 63872 pixels; the 500th ends at 64000, a 501st would not fit.
        std::vector<uint8_t> body;
        for (int i = 0; i < 499; ++i) append(body, {0x81, 9});
        // 85h is 133, and 257 - 133 = 124.
        append(body, {0x85, 7});   // 124 pixels: up to 63996
        append(body, {0x81, 5});   // starts at 63996 and is cut after 4 pixels
        append(body, {0x00, 77});  // never read: the screen is full
        runs_over_the_end = body;
        std::fill(over_end_pixels.begin(), over_end_pixels.begin() + 63872, 9);
        std::fill(over_end_pixels.begin() + 63872, over_end_pixels.begin() + 63996, 7);
        std::fill(over_end_pixels.begin() + 63996, over_end_pixels.end(), 5);
    }
    // The result of the body 80 01 1 2 80 FF 3: 80h is skipped without taking a data byte, 01
    // copies the two bytes 1 and 2, 80h is skipped again, and FF repeats 3 twice.
    std::vector<uint8_t> control_80h_pixels(64000, 0);
    control_80h_pixels[0] = 1;
    control_80h_pixels[1] = 2;
    control_80h_pixels[2] = 3;
    control_80h_pixels[3] = 3;

    // A palette chunk that starts 12 bytes before the end of the file.
    std::vector<uint8_t> short_palette = lbm_file({chunk("BODY", {0x01, 4, 5})});
    // The chunk claims 768 bytes (0, 0, 3, 0) but 12 follow. It is appended after lbm_file has
    // written the FORM size, which therefore does not count it.
    append(short_palette,
           {'C', 'M', 'A', 'P', 0, 0, 3, 0, 40, 80, 120, 160, 200, 240, 1, 2, 3, 4, 5, 6});
    std::vector<uint8_t> decoy_pal(768, 0);
    for (int i = 0; i < 768; ++i) decoy_pal[i] = static_cast<uint8_t>(i < 4 ? 0 : 'z');

    const LbmCase cases[] = {
        {"missing file", std::nullopt, shows_message("error appears.....")},
        {"empty file", std::vector<uint8_t>{}, shows_message("No colortable found....")},
        {"no CMAP", lbm_file({chunk("BMHD", bitmap_header()), chunk("BODY", {0x00, 1})}),
         shows_message("No colortable found....")},
        {"no BODY", lbm_file({chunk("BMHD", bitmap_header()), chunk("CMAP", pal)}),
         shows_message("No bitmap found....")},
        {"CMAP only past the first 65535 bytes",
         lbm_file({chunk("ANNO", std::vector<uint8_t>(66000, 'x')), chunk("CMAP", pal),
                   chunk("BODY", {0})}),
         shows_message("No colortable found....")},
        {"packed, usual order",
         lbm_file({chunk("BMHD", bitmap_header()), chunk("CMAP", pal),
                   chunk("BODY", pack_byterun1(picture, 320))}),
         shows(picture)},
        {"BODY before CMAP",
         lbm_file({chunk("BMHD", bitmap_header()), chunk("BODY", pack_byterun1(picture, 320)),
                   chunk("CMAP", pal)}),
         shows(picture)},
        {"stored without compression",
         lbm_file({chunk("CMAP", pal), chunk("BODY", uncompressed(picture))}), shows(picture)},
        {"only the first 65535 bytes are unpacked", long_file, shows(cut_picture)},
        {"control byte 80h writes nothing",
         lbm_file({chunk("CMAP", pal), chunk("BODY", {0x80, 0x01, 1, 2, 0x80, 0xFF, 3})}),
         shows(control_80h_pixels)},
        {"the last run fills the screen to its end",
         lbm_file({chunk("CMAP", pal), chunk("BODY", runs_over_the_end)}), shows(over_end_pixels)},
        {"a literal cut off by the end of the file",
         [] {
             std::vector<uint8_t> f = lbm_file({chunk("CMAP", std::vector<uint8_t>(768, 0))});
             // 7Fh announces 128 literal bytes and the chunk length says 9, but the file ends
             // after three.
             append(f, {'B', 'O', 'D', 'Y', 0, 0, 0, 9, 0x7F, 8, 8, 8});
             return f;
         }(),
         [](const Viewed& v) {
             EXPECT_EQ(8, v.video[2]);
             EXPECT_EQ(0, v.video[3]);
         }},
        {"a palette running past the end takes 0 for the missing bytes", short_palette,
         [](const Viewed& v) {
             EXPECT_EQ(5, v.video[1]);
             // The stored bytes 40, 80, 120 and 160, 200, 240, each shifted right by 2.
             const std::array<uint8_t, 3> first = {10, 20, 30}, second = {40, 50, 60};
             EXPECT_EQ(first, (std::array<uint8_t, 3>{v.dac[0], v.dac[1], v.dac[2]}));
             EXPECT_EQ(second, (std::array<uint8_t, 3>{v.dac[3], v.dac[4], v.dac[5]}));
             for (int i = 12; i < 768; ++i) ASSERT_EQ(0, v.dac[i]) << i;
         }},
        {"the identifier is found inside other data first",
         lbm_file({chunk("ANNO", {'C', 'M', 'A', 'P', 0, 0, 0, 0}), chunk("CMAP", pal),
                   chunk("BODY", {0})}),
         [](const Viewed& v) {
             // The palette starts 8 bytes after the first "CMAP": in the next chunk's header.
             EXPECT_EQ(('C' >> 2), v.dac[0]);
             EXPECT_EQ(('M' >> 2), v.dac[1]);
         }},
    };
    // Every case, those that end in an error message included, must also wait for Esc. An ASSERT
    // that fails inside a check leaves that function alone, so the later cases still run, and the
    // trace names the one that failed.
    for (const LbmCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Viewed v = view(tools::run_lbmview, "testgfx.lbm", c.file);
        viewer_test::expect_ended_by_esc(v);
        c.check(v);
    }
}

// The chunky file written here is read by netpbm's decoder into the very image it was made
// from, and the viewer shows that image pixel for pixel in its colours.
TEST(LbmView, ShowsAChunkyFileAsAStandardDecoderReadsIt) {
    // netpbm is optional on the machine running the tests, so its absence skips the test and does
    // not fail it.
    if (std::system("command -v ilbmtoppm > /dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm missing";
    test_support::TempDir dir;
    std::vector<uint8_t> pal;
    for (int c = 0; c < 256; ++c) {
        for (uint8_t b : viewer_test::interop_colour(c)) pal.push_back(b);
    }
    const std::vector<uint8_t> picture = viewer_test::interop_picture();
    const std::vector<uint8_t> file = lbm_file({chunk("BMHD", bitmap_header()), chunk("CMAP", pal),
                                                chunk("BODY", pack_byterun1(picture, 320))});
    dir.write("testgfx.lbm", file);
    const std::string cmd = "ilbmtoppm " + (dir.path() / "testgfx.lbm").string() + " > " +
                            (dir.path() / "out.ppm").string() + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "this ilbmtoppm reads no chunky files";
    const std::vector<uint8_t> ppm = dir.read("out.ppm");
    ASSERT_GE(ppm.size(), 192000u);
    // The header of a PPM varies in length, so the 320 * 200 * 3 = 192000 colour bytes are located
    // from the end of the file. The size check above keeps this subtraction inside the buffer.
    const uint8_t* decoded = ppm.data() + ppm.size() - 192000;

    const Viewed v = view(tools::run_lbmview, "testgfx.lbm", file);
    for (size_t i = 0; i < 64000; ++i) {
        ASSERT_EQ(picture[i], v.video[i]) << i;
        for (int k = 0; k < 3; ++k) {
            // The decoder's output keeps all 8 bits and must equal the palette exactly; the viewer
            // is held to the upper 6 bits, which is all its palette registers store.
            ASSERT_EQ(decoded[3 * i + k], pal[3 * picture[i] + k]) << "decoder, pixel " << i;
            ASSERT_EQ(decoded[3 * i + k] >> 2, v.colour_at(i)[k]) << "viewer, pixel " << i;
        }
    }
}

}  // namespace

namespace {

// What lbmview says on stderr of a file it shows: nothing for the form it is made for.
TEST(LbmView, SaysWhatAFileIsWhenItIsNotTheChunkyForm) {
    const std::vector<uint8_t> pal = test_palette();
    const std::vector<uint8_t> body = pack_byterun1(test_picture(), 320);
    auto with_header = [&](std::vector<uint8_t> header) {
        return lbm_file({chunk("BMHD", header), chunk("CMAP", pal), chunk("BODY", body)});
    };
    std::vector<uint8_t> stored = bitmap_header(), small = bitmap_header();
    // Clears the compression byte of the header; the body itself stays packed, since the message
    // goes by the header.
    stored[10] = 0;
    // Makes the big-endian width 0x00C8, that is 200, and leaves the height at 200.
    small[0] = 0, small[1] = 200;
    std::vector<uint8_t> planar = with_header(bitmap_header());
    // The form type sits at offset 8, after "FORM" and the four size bytes.
    std::memcpy(planar.data() + 8, "ILBM", 4);
    const struct {
        std::vector<uint8_t> file;
        bool cut;
        const char* said;
    } cases[] = {
        {with_header(bitmap_header()), false, ""},
        {planar, false, "is a planar ILBM picture"},
        {with_header(stored), false, "is stored without ByteRun1 compression"},
        {with_header(small), false, "is a 200x200 picture of 8 bits"},
        {with_header(bitmap_header()), true, "is longer than 65535 bytes"},
    };
    for (const auto& c : cases) {
        const std::string said = tools::lbm_mismatch(c.file, c.cut);
        // Finding the empty string gives 0 in any text, so for the good file this line proves
        // nothing; the next one does, by requiring silence exactly where none is expected to be
        // said.
        EXPECT_EQ(0u, said.find(c.said)) << said;
        EXPECT_EQ(said.empty(), *c.said == 0) << said;
    }
}

}  // namespace
