// A song played through the sound chip stand-in: it sounds while playback runs and falls silent
// when it stops.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "tests/music/music_rig.h"

namespace {

using music_test::ModuleWriter;
using music_test::MusicRig;

// Root mean square of the samples from index from to the end. The sum is divided by the number of
// samples left, so from must be below the size.
double rms(const std::vector<int16_t>& s, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(s.size() - from));
}

ModuleWriter eight_channel_song() {
    ModuleWriter w;
    auto& wave = w.sample(1, 64);
    // As signed bytes 60h is 96 and A0h is -96: a square wave centred on zero.
    for (int k = 0; k < 64; ++k) wave.data[k] = static_cast<uint8_t>(k < 32 ? 0x60 : 0xA0);
    wave.volume = 48;
    wave.loop_start_words = 0;
    // 32 words are all 64 bytes of the sample, so the notes hold on while the test listens.
    wave.loop_length_words = 32;
    const int notes[8] = {428, 339, 285, 214, 428, 339, 285, 214};
    for (int k = 0; k < 8; ++k) w.cell(0, 0, k, 1, notes[k]);
    return w;
}

TEST(Playback, ASongSoundsWhilePlayingAndStopsSilent) {
    MusicRig r(false);
    r.load(eight_channel_song());
    ASSERT_EQ(r.m.song.status, music::LOAD_OK);
    music::start_playback(r.m);
    // Two samples make a frame, so this is half a second of sound.
    std::vector<int16_t> out(2 * platform::AUDIO_RATE / 2);
    r.pc.render_audio(out.data(), out.size() / 2);
    EXPECT_GT(rms(out, out.size() / 2), 500.0);

    music::stop_playback(r.m);
    music::free_song(r.m);
    // The same buffer is filled again, and only its second half is measured: what still fades just
    // after the stop does not count.
    r.pc.render_audio(out.data(), out.size() / 2);
    EXPECT_LT(rms(out, out.size() / 2), 20.0);
}

// The audio device's thread runs the timer and the chip while the main flow switches songs, as
// in the menu: the switch works with the handler removed or interrupts disabled.
TEST(Playback, SongsSwitchWhileTheAudioThreadPlays) {
    MusicRig r(false);
    uint32_t offset = music::SONG_OFFSETS[1];
    const auto song = eight_channel_song().bytes();
    r.write_file(music_test::two_songs(song, song, offset));
    music::load_song(r.m, "kor004.dat", 0);
    music::start_playback(r.m);

    std::atomic<bool> done{false};
    std::atomic<long> chunks{0};
    std::thread audio([&] {
        std::vector<int16_t> out(2 * 480);
        while (!done) {
            r.pc.render_audio(out.data(), 480);
            ++chunks;
        }
    });
    for (int i = 0; i < 6; ++i) {
        // Each switch waits for 20 more chunks, 9600 frames, so the audio thread is known to have
        // run since the last one.
        const long seen = chunks;
        while (chunks < seen + 20) std::this_thread::yield();
        music::switch_song(r.m, music::SONG_OFFSETS[i % 2]);
    }
    // The flag must be set before the join, or the thread's loop would not end. After the join the
    // rig belongs to this thread alone.
    done = true;
    audio.join();
    music::stop_playback(r.m);
    music::free_song(r.m);
    EXPECT_EQ(r.m.song.status, music::LOAD_OK);
    EXPECT_EQ(r.pc.timer_divisor(), 0);
}

TEST(Playback, WithoutALoadedSongNothingIsHeard) {
    MusicRig r(false);
    // No file was written to the rig, so there is nothing to load.
    music::load_song(r.m, "kor004.dat", 0);
    music::start_playback(r.m);
    std::vector<int16_t> out(2 * platform::AUDIO_RATE / 2);
    r.pc.render_audio(out.data(), out.size() / 2);
    EXPECT_LT(rms(out), 1.0);
    music::stop_playback(r.m);
}

}  // namespace
