// The magazine's music as a whole run shows it: the F1 song after the space bar, another song on
// F2, to the end of the run with Esc.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include "shell/shell.h"
#include "tests/music/module_writer.h"
#include "tests/support/test_pc.h"

namespace {

using music_test::ModuleWriter;

// A square wave looping on channel 0 at the given period.
std::vector<uint8_t> tone_song(int period) {
    ModuleWriter w;
    auto& wave = w.sample(1, 64);
    for (int k = 0; k < 64; ++k) wave.data[k] = static_cast<uint8_t>(k < 32 ? 0x60 : 0xA0);
    wave.loop_length_words = 32;
    w.cell(0, 0, 0, 1, period);
    return w.bytes();
}

struct Window {
    double rms;
    double crossings_per_second;
};

// The left channel in windows of a quarter second.
std::vector<Window> analyse(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<Window> out;
    if (!f) return out;
    const sf_count_t frames = info.samplerate / 4;
    std::vector<short> buffer(static_cast<size_t>(frames) * info.channels);
    while (sf_readf_short(f, buffer.data(), frames) == frames) {
        double sum = 0;
        int crossings = 0;
        for (sf_count_t i = 0; i < frames; ++i) {
            const short s = buffer[static_cast<size_t>(i * info.channels)];
            sum += double(s) * s;
            if (i > 0 && (s >= 0) != (buffer[static_cast<size_t>((i - 1) * info.channels)] >= 0))
                ++crossings;
        }
        out.push_back({std::sqrt(sum / static_cast<double>(frames)), crossings * 4.0});
    }
    sf_close(f);
    return out;
}

TEST(MagazineMusic, PlaysTheF1SongAndSwitchesOnF2) {
    test_support::TempDir dir;
    dir.write("kor005.dat", std::vector<uint8_t>(372736, 1));
    uint32_t f2_offset = 182368;
    // about 131 Hz, then an octave up
    dir.write("kor004.dat", music_test::two_songs(tone_song(428), tone_song(214), f2_offset));
    const std::string wav = (dir.path() / "out.wav").string();

    const auto run = test_support::run_headless(
        &shell::run_magazine, dir.path(),
        "key space\nframes 400\ndown f2\nframes 4\nup f2\nframes 300\nkey esc\nframes 200\n", {},
        wav);
    EXPECT_EQ(run.exit_code, 0);

    const std::vector<Window> w = analyse(wav);
    ASSERT_GT(w.size(), 12u);
    // the tone's fundamental gives two zero crossings a cycle
    auto is_tone = [](const Window& x, double hz) {
        return x.rms > 300 && std::abs(x.crossings_per_second - 2 * hz) < 0.1 * 2 * hz;
    };
    size_t first = 0;
    while (first < w.size() && !is_tone(w[first], 130.7)) ++first;
    ASSERT_LT(first, w.size()) << "the F1 song never sounded";
    size_t switched = first;
    while (switched < w.size() && !is_tone(w[switched], 261.4)) ++switched;
    EXPECT_LT(switched, w.size()) << "the F2 song never sounded";
}

}  // namespace
