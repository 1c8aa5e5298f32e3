#include "reader/page_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "reader_fixture.h"

namespace {

using reader_test::Flat;
using reader_test::ReaderPc;

// Planes of random codes (all 256 values, so also picture and blank codes) and colours.
void fill_random_planes(reader::ReaderData& data, uint32_t seed) {
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < reader::PLANE_BYTES; ++i) {
        data.char_plane[i] = static_cast<uint8_t>(random());
        data.colour_plane[i] = static_cast<uint8_t>(random());
    }
}

class RenderPage : public testing::TestWithParam<uint16_t> {};

// The page drawn through the banked window, whatever its granularity, is the page drawn by plain
// 640-wide addressing; nothing outside lines 0..399 is written (line 400 and below keep what was
// there), and the window is left at window 3.
TEST_P(RenderPage, BankedDrawingMatchesFlatDrawing) {
    ReaderPc rpc(GetParam());
    fill_random_planes(rpc.data(), 11);
    rpc.fill_video();
    for (uint16_t p : {uint16_t{0}, uint16_t{3}, uint16_t{31}}) {
        SCOPED_TRACE(p);
        reader::render_page(rpc.display(), rpc.data(), p);
        Flat expected = reader_test::sentinel_image();
        reader_test::draw_page_flat(expected, rpc.data(), p);
        EXPECT_EQ(reader_test::first_difference(rpc.video(), expected), -1);
        EXPECT_EQ(rpc.display().window_position, 3 * rpc.display().window_step);
    }
}

INSTANTIATE_TEST_SUITE_P(Granularities, RenderPage, testing::Values(64, 4, 1));

// Every way of drawing the cells that this CPU has draws the plain way's screen, byte for byte
// over the whole video memory, and moves the window as it does, on random planes (codes of 128
// and up included) at granularity 64 and 1. Each page moves the window 484 times: once into each
// of the four bands that lie in one window, and in the three rows that straddle a boundary, for
// each cell the lower window back and the upper one where the cell's lines wrap or carry.
TEST(RenderPage, EveryCellPathDrawsWhatThePlainPathDraws) {
    std::vector<reader::CellPath> wide;
    for (reader::CellPath path : {reader::CellPath::avx512})
        if (reader::supported(path)) wide.push_back(path);
    if (wide.empty())
        GTEST_SKIP() << "this CPU has no AVX-512 with byte permutes: only the plain path";
    for (reader::CellPath path : wide) {
        for (uint16_t granularity : {64, 1}) {
            SCOPED_TRACE(granularity);
            ReaderPc plain(granularity), other(granularity);
            for (ReaderPc* rpc : {&plain, &other}) {
                fill_random_planes(rpc->data(), 23);
                rpc->fill_video();
            }
            for (uint16_t p : {uint16_t{0}, uint16_t{9}, uint16_t{31}}) {
                SCOPED_TRACE(p);
                const uint32_t before = plain.display().window_moves;
                reader::render_page(plain.display(), plain.data(), p, reader::CellPath::plain);
                reader::render_page(other.display(), other.data(), p, path);
                EXPECT_EQ(plain.display().window_moves - before, 484u);
                EXPECT_EQ(other.display().window_moves, plain.display().window_moves);
                EXPECT_EQ(other.display().window_position, plain.display().window_position);
                EXPECT_EQ(reader_test::first_difference(plain.video(), other.video()), -1);
            }
        }
    }
}

// The cells where the window boundaries fall, one by one: a fully inked cell in its own colour
// lands exactly at its place. Row 6 column 31's glyph line 6 ends at window 0 offset 65535;
// column 32's glyph line 6 starts at window 1 offset 0; rows 12 and 19 at their boundaries;
// row 24 ends on line 399.
TEST(RenderPage, CellsAtTheWindowBoundaries) {
    // The cell code with the most ink in the sheet stands for every test cell.
    unsigned best = 0, best_ink = 0;
    for (unsigned g = 0; g < 128; ++g) {
        unsigned ink = 0;
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 8; ++i) {
                ink += reader::glyph_ink(static_cast<int>(g), i, j);
            }
        }
        if (ink > best_ink) best = g, best_ink = ink;
    }
    ASSERT_GT(best_ink, 0u);

    const struct {
        int row, column;
    } cells[] = {{6, 31}, {6, 32}, {6, 79}, {12, 63}, {12, 64}, {19, 15}, {19, 16}, {24, 79}};
    for (uint16_t granularity : {64, 1}) {
        ReaderPc rpc(granularity);
        rpc.data().char_plane.fill(32);
        rpc.data().colour_plane.fill(7);
        uint8_t colour = 100;
        for (const auto& c : cells) {
            rpc.data().char_plane[80 * c.row + c.column] = static_cast<uint8_t>(best);
            rpc.data().colour_plane[80 * c.row + c.column] = colour++;
        }
        rpc.fill_video();
        reader::render_page(rpc.display(), rpc.data(), 0);
        Flat expected = reader_test::sentinel_image();
        reader_test::draw_page_flat(expected, rpc.data(), 0);
        EXPECT_EQ(reader_test::first_difference(rpc.video(), expected), -1) << granularity;
        EXPECT_EQ(rpc.video()[640 * 400], reader_test::SENTINEL);
    }
}

TEST(RenderPage, BlankCodesAndColourZeroClearThePage) {
    ReaderPc rpc;
    fill_random_planes(rpc.data(), 5);
    for (uint32_t i = 0; i < reader::PAGE_CELLS; ++i) {
        // Blank glyphs, codes of 128 or more, and inked glyphs in colour 0.
        const uint8_t kinds[] = {32, 0, 0x80, 0xFF, 97};
        rpc.data().char_plane[i] = kinds[i % 5];
        if (i % 5 == 4) rpc.data().colour_plane[i] = 0;
    }
    rpc.fill_video();
    reader::render_page(rpc.display(), rpc.data(), 0);
    const Flat video = rpc.video();
    EXPECT_TRUE(
        std::all_of(video.begin(), video.begin() + 256000, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(video[256000], reader_test::SENTINEL);
}

}  // namespace
