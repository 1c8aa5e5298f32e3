#include "reader/pictures.h"

#include <gtest/gtest.h>

#include "reader/page_renderer.h"
#include "reader_fixture.h"

namespace {

using reader_test::Flat;
using reader_test::ReaderPc;

constexpr int SMALL_W = 120, SMALL_H = 192, LARGE_W = 480, LARGE_H = 128;

// Picture n of a kind: every pixel distinct enough to show a wrong line, column or picture.
std::vector<uint8_t> picture(int n, int width, int height) {
    std::vector<uint8_t> pixels(width * height);
    for (int j = 0; j < height; ++j) {
        for (int x = 0; x < width; ++x)
            pixels[width * j + x] = static_cast<uint8_t>(n * 41 + j * 7 + x);
    }
    return pixels;
}

// Picture files with small pictures 0..2 and large pictures 0..1.
void write_picture_files(const test_support::TempDir& dir) {
    std::vector<uint8_t> small, large;
    for (int n = 0; n < 3; ++n) {
        const auto p = picture(n, SMALL_W, SMALL_H);
        small.insert(small.end(), p.begin(), p.end());
    }
    for (int n = 0; n < 2; ++n) {
        const auto p = picture(n + 10, LARGE_W, LARGE_H);
        large.insert(large.end(), p.begin(), p.end());
    }
    dir.write("kor003.dat", small);
    dir.write("kor002.dat", large);
}

struct Placed {
    bool large;
    int number, row, column;
};

struct PictureCase {
    const char* name;
    std::vector<std::pair<int, uint8_t>> codes;  // cell of page 1 (80r + c), code
    std::vector<Placed> drawn;                   // what shows, in drawing order
};

// Each case puts picture codes on page 1 of a blank article and draws the page's pictures
// through the banked window; the screen must be the pictures drawn by plain addressing.
TEST(DrawPagePictures, PlacementSearchAndCrossings) {
    const std::vector<PictureCase> cases = {
        {"no picture codes", {{80 * 14, 0x80}, {5, 0xA0}}, {}},
        {"small at row 0 column 0", {{0, 0x81}}, {{false, 1, 0, 0}}},
        {"small at row 13 ends on line 399", {{80 * 13, 0x82}}, {{false, 2, 13, 0}}},
        // ScreenAddress 61696: line 5 starts at window offset 64896, line 6 in window 1.
        {"small at row 6 column 32", {{80 * 6 + 32, 0x80}}, {{false, 0, 6, 32}}},
        // Line 0 at x 560..639 of line 0 and x 0..39 of line 1.
        {"small at row 0 column 70 goes on on the next line", {{70, 0x80}}, {{false, 0, 0, 70}}},
        {"small line crossing inside the line", {{80 * 12 + 60, 0x81}}, {{false, 1, 12, 60}}},
        {"large from window 2 over the boundary at row 19",
         {{80 * 13 + 79, 0x91}},
         {{true, 1, 13, 79}}},
        {"only the first small code counts",
         {{80 * 2 + 5, 0x82}, {80 * 3, 0x80}},
         {{false, 2, 2, 5}}},
        {"large is drawn over small even when it comes first",
         {{80 * 1 + 2, 0x90}, {80 * 4 + 10, 0x81}},
         {{false, 1, 4, 10}, {true, 0, 1, 2}}},
        {"codes A0h and up stop no search",
         {{0, 0xA0}, {1, 0xFF}, {80 * 5 + 40, 0x91}, {80 * 9 + 20, 0x80}},
         {{false, 0, 9, 20}, {true, 1, 5, 40}}},
        {"codes in rows 14..24 draw nothing", {{80 * 14, 0x80}, {80 * 24 + 79, 0x90}}, {}},
        {"a picture past the end of its file is skipped", {{80 * 3, 0x83}, {80 * 4, 0x92}}, {}},
    };
    for (uint16_t granularity : {64, 4, 1}) {
        for (const PictureCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", granularity " << granularity);
            ReaderPc rpc(granularity);
            write_picture_files(rpc.test_pc.dir);
            for (const auto& [cell, code] : c.codes) rpc.data().char_plane[2000 + cell] = code;
            rpc.fill_video();
            reader::draw_page_pictures(rpc.pc(), rpc.display(), rpc.data(), 1);
            Flat expected = reader_test::sentinel_image();
            for (const Placed& p : c.drawn) {
                if (p.large) {
                    reader_test::draw_picture_flat(expected,
                                                   picture(p.number + 10, LARGE_W, LARGE_H),
                                                   LARGE_W, LARGE_H, p.row, p.column);
                } else {
                    reader_test::draw_picture_flat(expected, picture(p.number, SMALL_W, SMALL_H),
                                                   SMALL_W, SMALL_H, p.row, p.column);
                }
            }
            EXPECT_EQ(reader_test::first_difference(rpc.video(), expected), -1);
        }
    }
}

TEST(DrawPagePictures, MissingPictureFilesDrawNothing) {
    ReaderPc rpc(4);
    rpc.data().char_plane[0] = 0x80;
    rpc.data().char_plane[80] = 0x90;
    rpc.fill_video();
    reader::draw_page_pictures(rpc.pc(), rpc.display(), rpc.data(), 0);
    EXPECT_EQ(reader_test::first_difference(rpc.video(), reader_test::sentinel_image()), -1);
}

// The pictures lie over the finished text of the page; text around them is untouched.
TEST(DrawPagePictures, PicturesCoverTheTextUnderThem) {
    ReaderPc rpc;
    write_picture_files(rpc.test_pc.dir);
    rpc.data().char_plane.fill('e');
    rpc.data().colour_plane.fill(14);
    rpc.data().char_plane[80 * 6 + 32] = 0x82;
    rpc.fill_video();
    reader::render_page(rpc.display(), rpc.data(), 0);
    reader::draw_page_pictures(rpc.pc(), rpc.display(), rpc.data(), 0);
    Flat expected = reader_test::sentinel_image();
    reader_test::draw_page_flat(expected, rpc.data(), 0);
    reader_test::draw_picture_flat(expected, picture(2, SMALL_W, SMALL_H), SMALL_W, SMALL_H, 6, 32);
    EXPECT_EQ(reader_test::first_difference(rpc.video(), expected), -1);
}

}  // namespace
