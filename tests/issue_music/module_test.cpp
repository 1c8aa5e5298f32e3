/*
 * Checks the ways a song gets into module form: the packing of a cell into four bytes, the writing
 * of a whole Module to file bytes, and the short text notation from which patterns are composed.
 * The writer's result is read back with read_module_file under the player's slot rule, so both
 * sides have to agree on the layout.
 */
#include <gtest/gtest.h>

#include "issue/music/compose.h"
#include "issue/music/module.h"

namespace issue::songs {
namespace {

TEST(ModuleCells, PackSampleNumberPeriodEffectAndParameter) {
    // The sample number is split: its high digit 1 shares byte 0 with the period's high digit 3
    // (0x13), and its low digit F shares byte 2 with the effect (0xFE).
    const Cell c{0x1F, 0x358, 0xE, 0xC3};
    const auto b = encode_cell(c);
    EXPECT_EQ((std::array<uint8_t, 4>{0x13, 0x58, 0xFE, 0xC3}), b);
    EXPECT_EQ(c, decode_cell(b.data()));
}

TEST(ModuleWriter, StoresOnlySamplesOfMoreThanTwoWords) {
    Module m;
    m.orders = {0, 0, 1};
    m.patterns.assign(2, Pattern());
    m.patterns[1].at(63, 7) = {2, 428, 0xB, 0x00};
    // Module counts sample lengths and loops in bytes, the file in words: 10 bytes become 5 words,
    // and the loop of 500 bytes from 100 becomes 250 words from 50.
    m.samples[0].data.assign(10, 5);
    m.samples[1].data.assign(600, -3);
    m.samples[1].loop_start = 100;
    m.samples[1].loop_length = 500;
    const auto bytes = write_module(m);
    ASSERT_EQ(music::MODULE_HEADER_BYTES + 2 * 2048u + 610, bytes.size());
    const ModuleFile f = read_module_file(bytes.data(), bytes.size(), 8, SlotRule::player);
    EXPECT_EQ("8CHN", f.signature);
    EXPECT_EQ(3, f.song_length);
    EXPECT_EQ(5, f.slots[0].length_words);
    EXPECT_EQ(1, f.slots[0].loop_length_words);  // no loop
    EXPECT_EQ(50, f.slots[1].loop_start_words);
    EXPECT_EQ(250, f.slots[1].loop_length_words);
    EXPECT_EQ(m.samples[1].data, f.slots[1].data);
    EXPECT_EQ((Cell{2, 428, 0xB, 0x00}), f.cell(1, 63, 7));

    m.samples[2].data.assign(4, 1);  // two words: the magazine's loader would not read them
    EXPECT_THROW(write_module(m), std::invalid_argument);
    // Long enough now, so the exception can come just from the loop, which ends at 4 + 6 = 10 of 8
    // bytes.
    m.samples[2].data.assign(8, 1);
    m.samples[2].loop_start = 4;
    m.samples[2].loop_length = 6;
    EXPECT_THROW(write_module(m), std::invalid_argument);
}

TEST(Compose, NoteLinesAndLanes) {
    EXPECT_EQ(0, compose::note_number("C-1"));
    // Twelve notes to an octave, counted from C-1: F#3 is 2 x 12 + 6 = 30. B-3 is the highest, so
    // C-4 throws.
    EXPECT_EQ(30, compose::note_number("F#3"));
    EXPECT_EQ(35, compose::note_number("B-3"));
    EXPECT_THROW(compose::note_number("C-4"), std::invalid_argument);
    EXPECT_THROW(compose::note_number("H-1"), std::invalid_argument);

    Pattern p;
    // Writes down channel 6 from row 0, one item a row, and returns the number of rows filled.
    // Sample 3 goes with the notes only: ":a04" is a bare effect, and "^3" a note cut, EC3.
    EXPECT_EQ(5, compose::line(p, 6, 3, "C-2 . :a04 ^3 E-2:4a3"));
    EXPECT_EQ((Cell{3, 428, 0, 0}), p.at(0, 6));
    EXPECT_EQ(Cell{}, p.at(1, 6));
    EXPECT_EQ((Cell{0, 0, 0xA, 0x04}), p.at(2, 6));
    EXPECT_EQ((Cell{0, 0, 0xE, 0xC3}), p.at(3, 6));
    EXPECT_EQ((Cell{3, 339, 0x4, 0xA3}), p.at(4, 6));
    EXPECT_THROW(compose::line(p, 0, 1, std::string(65 * 2, '.').replace(1, 1, " ")),
                 std::invalid_argument);

    Pattern drums;
    // The space is skipped, leaving a figure of four rows that repeats from row 8 up to but not
    // including row 20: hits fall on rows 8, 12 and 16.
    compose::lane(drums, 0, "x.. .", {{'x', compose::hit(1, 24)}}, 8, 20);
    for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
        EXPECT_EQ(row >= 8 && row < 20 && (row - 8) % 4 == 0, drums.at(row, 0).sample == 1) << row;
}

}  // namespace
}  // namespace issue::songs
