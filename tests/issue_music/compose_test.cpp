/*
 * Checks the text notation that songs are composed in: note names become numbers, a line writes
 * its tokens down the rows of one channel, and a lane repeats a drum pattern over a range of rows.
 */
#include <gtest/gtest.h>

#include "issue/music/compose.h"

namespace issue::songs {
namespace {

using music::Cell;
using music::Pattern;

TEST(Compose, NoteLinesAndLanes) {
    EXPECT_EQ(0, compose::note_number("C-1"));
    EXPECT_EQ(30, compose::note_number("F#3"));
    EXPECT_EQ(35, compose::note_number("B-3"));
    EXPECT_THROW(compose::note_number("C-4"), std::invalid_argument);
    EXPECT_THROW(compose::note_number("H-1"), std::invalid_argument);

    Pattern p;
    // Writes channel 6 with sample 3 and returns the five rows used. A dot leaves its row empty,
    // and ^3 becomes effect E with parameter C3.
    EXPECT_EQ(5, compose::line(p, 6, 3, "C-2 . :a04 ^3 E-2:4a3"));
    EXPECT_EQ((Cell{3, 428, 0, 0}), p.at(0, 6));
    EXPECT_EQ(Cell{}, p.at(1, 6));
    EXPECT_EQ((Cell{0, 0, 0xA, 0x04}), p.at(2, 6));
    EXPECT_EQ((Cell{0, 0, 0xE, 0xC3}), p.at(3, 6));
    EXPECT_EQ((Cell{3, 339, 0x4, 0xA3}), p.at(4, 6));
    EXPECT_THROW(compose::line(p, 0, 1, std::string(65 * 2, '.').replace(1, 1, " ")),
                 std::invalid_argument);

    Pattern drums;
    // The space in the pattern takes no row, so it repeats every four rows: hits fall on rows 8,
    // 12 and 16, and row 20 is already outside.
    compose::lane(drums, 0, "x.. .", {{'x', compose::hit(1, 24)}}, 8, 20);
    for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
        EXPECT_EQ(row >= 8 && row < 20 && (row - 8) % 4 == 0, drums.at(row, 0).sample == 1) << row;
}

}  // namespace
}  // namespace issue::songs
