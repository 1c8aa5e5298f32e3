// The issue's songs through the chip's mixer on every path this CPU has, against the plain
// frame-by-frame model: the player's interrupt, then one block of the chip's output, the chip
// and the model going on from the same voices each time.
#include <gtest/gtest.h>

#include <vector>

#include "issue/music/songs.h"
#include "music/offline_song.h"
#include "platform/gf1.h"
#include "tests/sound_card/reference_mixer.h"
#include "tests/support/test_pc.h"

namespace {

using platform::gf1_mixer::Path;
using sound_card_test::ReferenceMixer;

TEST(SongMixing, EveryPathGivesTheModelsBitsOnTheIssuesSongs) {
    constexpr int SECONDS = 10;
    constexpr size_t BLOCK = platform::AUDIO_RATE / 1000;  // the frames between interrupts
    test_support::TempDir dir;
    dir.write("kor004.dat", issue::songs::compose_song_file());
    for (Path path : {Path::plain, Path::sse2, Path::avx2, Path::avx512}) {
        if (!platform::gf1_mixer::supported(path)) continue;
        SCOPED_TRACE(static_cast<int>(path));
        for (int song = 0; song < music::SONG_COUNT; ++song) {
            SCOPED_TRACE(song + 1);
            music::OfflineSong offline(dir.path());
            ASSERT_EQ(music::LOAD_OK, offline.load("kor004.dat", music::SONG_OFFSETS[song]));
            offline.start();
            platform::Gf1& chip = *offline.pc().sound_chip();
            chip.use_mix_path(path);
            std::vector<int16_t> fast(2 * BLOCK), model(2 * BLOCK);
            for (int block = 0; block < SECONDS * 1000; ++block) {
                const platform::InterruptVector timer = offline.pc().timer_vector();
                timer.handler(timer.context);
                ReferenceMixer::State state = chip.mix_state();
                chip.mix(fast.data(), BLOCK);
                ReferenceMixer::mix(state, chip.card_memory(), model.data(), BLOCK);
                ASSERT_EQ(model, fast) << "block " << block;
                ASSERT_TRUE(sound_card_test::same_state(state, chip.mix_state())) << block;
            }
        }
    }
}

}  // namespace
