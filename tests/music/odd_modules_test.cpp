// Modules with values outside what the player handles (sample numbers past 31, periods past the
// tables, finetune bytes past 15, song lengths past 128, any effect) play without reading or
// writing outside a table, a pattern or card memory. Run with the sanitizers to see it.
#include <gtest/gtest.h>

#include <random>

#include "tests/music/music_rig.h"

namespace {

using music_test::ModuleWriter;
using music_test::MusicRig;

TEST(OddModules, PlayWithinTheirTables) {
    std::mt19937 rng(4711);
    auto any = [&](int below) { return static_cast<int>(rng() % static_cast<unsigned>(below)); };
    for (int song = 0; song < 30; ++song) {
        SCOPED_TRACE(song);
        MusicRig r;
        ModuleWriter w;
        w.song_length = static_cast<uint8_t>(any(256));
        w.restart_position = static_cast<uint8_t>(any(256));
        for (auto& o : w.orders) o = static_cast<uint8_t>(any(6));
        for (int n = 1; n <= 31; n += 1 + any(4)) {
            auto& s = w.sample(n, 2u * (3 + any(3000)));
            s.finetune = static_cast<uint8_t>(any(256));
            s.volume = static_cast<uint8_t>(any(256));
            s.loop_start_words = static_cast<uint16_t>(any(65536));
            s.loop_length_words = static_cast<uint16_t>(any(65536));
        }
        for (int p = 0; p < 6; ++p)
            for (int row = 0; row < 64; ++row)
                for (int ch = 0; ch < 8; ++ch)
                    if (any(3) == 0) w.cell(p, row, ch, any(256), any(4096), any(16), any(256));
        r.load(w);
        ASSERT_EQ(r.m.song.status, music::LOAD_OK);
        music::start_playback(r.m);
        r.run_interrupts(20000);
        music::stop_playback(r.m);
        for (const music::ChannelState& ch : r.m.channels) {
            EXPECT_LE(ch.volume, 63);
            EXPECT_LE(ch.finetune, 15);
            EXPECT_LE(ch.sample, 31);
        }
        EXPECT_LT(r.m.player.row, 65);
        music::free_song(r.m);
    }
}

}  // namespace
