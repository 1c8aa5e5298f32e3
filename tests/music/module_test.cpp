/*
 * Encodes pattern cells and a small module, reads them back to compare, and expects the writer to
 * throw on samples it cannot store.
 */
#include <gtest/gtest.h>

#include "music/module.h"

namespace music {
namespace {

TEST(ModuleCells, PackSampleNumberPeriodEffectAndParameter) {
    const Cell c{0x1F, 0x358, 0xE, 0xC3};
    const auto b = encode_cell(c);
    // The sample number is split: 0x1F puts its 1 above the period's 3 and its F above the effect.
    EXPECT_EQ((std::array<uint8_t, 4>{0x13, 0x58, 0xFE, 0xC3}), b);
    EXPECT_EQ(c, decode_cell(b.data()));
}

TEST(ModuleWriter, StoresOnlySamplesOfMoreThanTwoWords) {
    Module m;
    m.orders = {0, 0, 1};
    m.patterns.assign(2, Pattern());
    m.patterns[1].at(63, 7) = {2, 428, 0xB, 0x00};
    m.samples[0].data.assign(10, 5);
    m.samples[1].data.assign(600, -3);
    m.samples[1].loop_start = 100;
    m.samples[1].loop_length = 500;
    const auto bytes = write_module(m);
    // Pattern 0 is ordered twice but stored once; 610 is the 10 + 600 sample bytes.
    ASSERT_EQ(music::MODULE_HEADER_BYTES + 2 * 2048u + 610, bytes.size());
    const ModuleFile f = read_module_file(bytes.data(), bytes.size(), 8, SlotRule::player);
    EXPECT_EQ("8CHN", f.signature);
    EXPECT_EQ(3, f.song_length);
    EXPECT_EQ(5, f.slots[0].length_words);
    EXPECT_EQ(1, f.slots[0].loop_length_words);  // no loop
    // Bytes become words, 100 to 50; a loop ending exactly at byte 600 is accepted.
    EXPECT_EQ(50, f.slots[1].loop_start_words);
    EXPECT_EQ(250, f.slots[1].loop_length_words);
    EXPECT_EQ(m.samples[1].data, f.slots[1].data);
    EXPECT_EQ((Cell{2, 428, 0xB, 0x00}), f.cell(1, 63, 7));

    m.samples[2].data.assign(4, 1);  // two words: the magazine's loader would not read them
    EXPECT_THROW(write_module(m), std::invalid_argument);
    // Long enough now, so only the loop is refused: 4 + 6 passes byte 8.
    m.samples[2].data.assign(8, 1);
    m.samples[2].loop_start = 4;
    m.samples[2].loop_length = 6;
    EXPECT_THROW(write_module(m), std::invalid_argument);
}

}  // namespace
}  // namespace music
