// The issue's songs through the chip's mixer: on every path this CPU has against the plain
// frame-by-frame model (the player's interrupt, then one block of the chip's output, the chip
// and the model going on from the same voices each time); within one step of the output that
// the high-pass gave when it ran frame after frame; and as a digest of each song's first five
// minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "issue/music/songs.h"
#include "music/offline_song.h"
#include "platform/gf1.h"
#include "tests/sound_card/reference_mixer.h"
#include "tests/support/test_pc.h"

namespace {

using platform::gf1_mixer::Path;
using sound_card_test::ReferenceMixer;

constexpr size_t BLOCK = platform::AUDIO_RATE / 1000;  // the frames between interrupts

const test_support::TempDir& song_dir() {
    static const test_support::TempDir dir = [] {
        test_support::TempDir d;
        d.write("kor004.dat", issue::songs::compose_song_file());
        return d;
    }();
    return dir;
}

TEST(SongMixing, EveryPathGivesTheModelsBitsOnTheIssuesSongs) {
    constexpr int SECONDS = 10;
    const test_support::TempDir& dir = song_dir();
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

// The output stage as it was when the high-pass ran frame after frame, y = x - x' + pole y',
// each side's y in one float: the songs' output then, which the grouped high-pass may differ
// from only in the last step.
struct SerialHighPass {
    float in[2] = {0, 0}, out[2] = {0, 0};

    void run(const std::vector<float>& left, const std::vector<float>& right, int16_t* stereo) {
        const float pole = ReferenceMixer::pole();
        for (size_t i = 0; i < left.size(); ++i) {
            const float sums[2] = {left[i], right[i]};
            for (int c = 0; c < 2; ++c) {
                const float x = sums[c] * ReferenceMixer::SCALE;
                const float y = x - in[c] + pole * out[c];
                in[c] = x;
                out[c] = y;
                stereo[2 * i + c] = static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f));
            }
        }
    }
};

TEST(SongMixing, EachSongStaysWithinOneStepOfTheSerialHighPassForFiveMinutes) {
    constexpr int SECONDS = 300;
    const test_support::TempDir& dir = song_dir();
    for (int song = 0; song < music::SONG_COUNT; ++song) {
        SCOPED_TRACE(song + 1);
        music::OfflineSong offline(dir.path());
        ASSERT_EQ(music::LOAD_OK, offline.load("kor004.dat", music::SONG_OFFSETS[song]));
        offline.start();
        platform::Gf1& chip = *offline.pc().sound_chip();
        SerialHighPass serial;
        std::vector<int16_t> grouped(2 * BLOCK), before(2 * BLOCK);
        std::vector<float> left, right;
        size_t differing = 0;
        for (int block = 0; block < SECONDS * 1000; ++block) {
            const platform::InterruptVector timer = offline.pc().timer_vector();
            timer.handler(timer.context);
            ReferenceMixer::State state = chip.mix_state();
            chip.mix(grouped.data(), BLOCK);
            if (ReferenceMixer::sums(state, chip.card_memory(), BLOCK, left, right)) {
                serial.run(left, right, before.data());
            } else {
                serial = {};
                std::fill(before.begin(), before.end(), int16_t{0});
            }
            for (size_t i = 0; i < grouped.size(); ++i) {
                const int step = std::abs(grouped[i] - before[i]);
                ASSERT_LE(step, 1) << "block " << block << ", sample " << i;
                differing += step;
            }
        }
        // the groups' sums round differently, not differently on the whole
        EXPECT_LT(differing, size_t{SECONDS} * platform::AUDIO_RATE * 2 / 100);
    }
}

// A digest of the bytes, FNV-1a.
uint64_t digest(const std::vector<int16_t>& samples) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const int16_t sample : samples)
        for (const uint8_t byte : {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)})
            h = (h ^ byte) * 0x100000001B3ull;
    return h;
}

// Each song's first five minutes as songrender plays them (10 ms at a time), against the
// digest of the output every path of the mixer gives: a change of any sample shows.
TEST(SongMixing, EachSongsFirstFiveMinutesAreTheReferenceOutput) {
    constexpr size_t CHUNK = platform::AUDIO_RATE / 100;
    constexpr uint64_t REFERENCE[music::SONG_COUNT] = {
        0xdec41314e7037032, 0xb2880c67c88d904a, 0xe20d1088b5141e0c, 0x5dc59508f3729aaf,
        0x6dfb6fd2dfab50d8, 0x6cbc8132d05a43c8, 0x3d7a5dd743fdd49c};
    const test_support::TempDir& dir = song_dir();
    for (int song = 0; song < music::SONG_COUNT; ++song) {
        SCOPED_TRACE(song + 1);
        music::OfflineSong offline(dir.path());
        ASSERT_EQ(music::LOAD_OK, offline.load("kor004.dat", music::SONG_OFFSETS[song]));
        offline.start();
        std::vector<int16_t> out(2 * 300 * platform::AUDIO_RATE);
        for (size_t done = 0; done < out.size() / 2; done += CHUNK)
            offline.render(out.data() + 2 * done, CHUNK);
        EXPECT_EQ(REFERENCE[song], digest(out)) << std::hex << digest(out);
    }
}

}  // namespace
