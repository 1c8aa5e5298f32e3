// Pictures: an author's PNG in place of a painted one, and the quantising to page colours.
#include "issue/pictures.h"

#include <gtest/gtest.h>

#include <set>

#include "display/palettes.h"
#include "issue/build_error.h"
#include "tests/support/test_pc.h"

namespace {

// Checks where a picture's art comes from and how it is reduced to the page's palette entries. The
// first test writes PNG files into a temporary folder, lets picture_art find them by kind and
// number, and reads the quantised entries back through the reader palette. The second gives
// quantise one flat colour, with and without dithering, and compares the entries used and their
// average. Canvas colours run from 0 to 1, palette components from 0 to 63.
TEST(Pictures, AnAuthorsPngTakesThePlaceOfThePaintedPicture) {
    const test_support::TempDir dir;
    issue::Canvas art(reader::SMALL_PICTURE_WIDTH, reader::SMALL_PICTURE_HEIGHT);
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x) art.at(x, y) = {x < 60 ? 1.0f : 0.0f, 0, 0};
    issue::write_png(dir.path() / "small-3.png", art);
    const issue::Indexed img = issue::quantise(issue::picture_art(false, 3, dir.path()),
                                               display::READER_PALETTE, issue::page_entries());
    const auto& p = display::READER_PALETTE;
    // The two ends of the first row, one in the red half and one in the black half.
    const uint8_t left = img.pixels[0], right = img.pixels[119];
    // The bounds leave some room because the result is a palette entry near pure red, not the
    // exact colour.
    EXPECT_GE(p[3 * left], 55);  // red
    EXPECT_LE(p[3 * left + 1], 12);
    EXPECT_EQ(right, 0);  // black
    // other pictures are still painted
    EXPECT_NE(issue::picture_art(false, 4, dir.path()).at(60, 90).g, 0.0f);

    issue::write_png(dir.path() / "large-2.png", art);  // the size of a small picture
    try {
        issue::picture_art(true, 2, dir.path());
        ADD_FAILURE() << "no error";
    } catch (const issue::BuildError& e) {
        const std::string what = e.what();
        // The message gives both sizes, the one found and the one required, so an author can
        // correct the file from it alone.
        EXPECT_NE(what.find("large-2.png: the picture is 120x192 pixels, it must be 480x128"),
                  std::string::npos)
            << what;
    }
}

TEST(Pictures, DitheringMixesNeighbouringShadesForInBetweenColours) {
    issue::Canvas flat(64, 64, {0.5f, 0.25f, 0.75f});
    const issue::Indexed dithered =
        issue::quantise(flat, display::READER_PALETTE, issue::page_entries());
    // The last argument turns dithering off, so each pixel gets the entry chosen for its colour
    // alone.
    const issue::Indexed nearest =
        issue::quantise(flat, display::READER_PALETTE, issue::page_entries(), false);
    const std::set<uint8_t> mixed(dithered.pixels.begin(), dithered.pixels.end());
    const std::set<uint8_t> single(nearest.pixels.begin(), nearest.pixels.end());
    // One input colour must then give exactly one entry, which shows that the mixture comes from
    // dithering.
    EXPECT_EQ(single.size(), 1u);
    EXPECT_GT(mixed.size(), 1u);
    // the average colour of the dithered area is close to the wanted one
    double sum[3] = {0, 0, 0};
    for (uint8_t e : dithered.pixels)
        for (int k = 0; k < 3; ++k) sum[k] += display::READER_PALETTE[3 * e + k];
    // The canvas colour on the palette's scale: 0.5 x 63 = 31.5, 0.25 x 63 = 15.75 and 0.75 x 63 =
    // 47.25.
    const double want[3] = {31.5, 15.75, 47.25};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k] / dithered.pixels.size(), want[k], 3.0) << k;
}

}  // namespace
