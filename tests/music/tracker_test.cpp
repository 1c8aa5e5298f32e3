// Small 4-channel modules as an author writes them, rendered by a tracker (openmpt123) from the
// original and by the magazine (modimport's importer, then songrender) from the import: the
// notes start at the same rows, on the same side, the loudness follows the same envelope, and
// every note has the tracker's pitch raised by the fixed step between the two players' clocks.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "music/import.h"
#include "tests/music/four_channel.h"
#include "tests/support/test_pc.h"

namespace music {
namespace {

constexpr double TICK_SECONDS = 0.02;  // at the starting tempo of 125 BPM
// The card's frequencies over those of a PAL clock: 15.6 cents higher.
const double CLOCK_RATIO = std::pow(2.0, 15.6 / 1200);
// The tracker tunes its notes and finetunes in equal steps, the player by its period table and
// the card's frequency words: a note's two pitches differ from the fixed ratio by up to 4.5
// cents (a finetune step is 12.5 cents, a semitone 100).
constexpr double PITCH_CENTS = 6;
const char* const OPENMPT = "/usr/bin/openmpt123";

struct Sound {
    std::vector<double> mono;   // left + right, for the waveform
    std::vector<double> power;  // left^2 + right^2, for the loudness whatever the panning
    std::vector<double> side;   // left^2 - right^2: more than 0 where the left is louder
    double rate = 0;
};

Sound read_wav(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(nullptr, f) << path;
    if (!f) return {};
    std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(f, frames.data(), info.frames);
    sf_close(f);
    Sound s{std::vector<double>(info.frames), std::vector<double>(info.frames),
            std::vector<double>(info.frames), static_cast<double>(info.samplerate)};
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < info.channels; ++c) {
            const double v = frames[i * info.channels + c];
            s.mono[i] += v;
            s.power[i] += v * v;
            s.side[i] += c == 0 ? v * v : -v * v;
        }
    return s;
}

// Whether the left is louder than the right over the 20 ms from a start.
bool on_the_left(const Sound& s, double start) {
    const auto first = static_cast<size_t>(start * s.rate);
    const size_t end = std::min(s.side.size(), first + static_cast<size_t>(0.02 * s.rate));
    return std::accumulate(s.side.begin() + std::min(first, end), s.side.begin() + end, 0.0) > 0;
}

// One note as heard: where it starts, and the frequencies of its waveform's cycles.
struct Note {
    double start = 0;
    std::vector<double> cycles;
};

// The notes of a sound whose notes are separated by silence: a note starts where the level
// rises after at least 5 ms of quiet, and its cycles run from one rising zero crossing to the
// next.
std::vector<Note> notes_of(const Sound& s) {
    constexpr int WINDOW = 48;  // 1 ms
    std::vector<double> level(s.mono.size() / WINDOW);
    for (size_t w = 0; w < level.size(); ++w)
        for (int k = 0; k < WINDOW; ++k)
            level[w] = std::max(level[w], std::fabs(s.mono[w * WINDOW + k]));
    const double loud = 0.1 * *std::max_element(level.begin(), level.end());
    std::vector<Note> notes;
    int quiet = 5;
    double last_crossing = -1;
    for (size_t w = 0; w < level.size(); ++w) {
        if (level[w] < loud) {
            ++quiet;
            last_crossing = -1;
            continue;
        }
        if (quiet >= 5) notes.push_back({w * WINDOW / s.rate, {}});
        quiet = 0;
        for (size_t i = w * WINDOW; i < (w + 1) * WINDOW && i + 1 < s.mono.size(); ++i)
            if (s.mono[i] <= 0 && s.mono[i + 1] > 0) {
                const double t = (i + s.mono[i] / (s.mono[i] - s.mono[i + 1])) / s.rate;
                if (last_crossing >= 0) notes.back().cycles.push_back(1 / (t - last_crossing));
                last_crossing = t;
            }
    }
    return notes;
}

// The pitches a note holds for at least 8 cycles (an arpeggio holds three), lowest first.
std::vector<double> pitches(std::vector<double> cycles) {
    std::sort(cycles.begin(), cycles.end());
    std::vector<double> out;
    for (size_t i = 0; i < cycles.size();) {
        size_t j = i;
        while (j + 1 < cycles.size() && cycles[j + 1] < cycles[j] * 1.01) ++j;
        if (j - i + 1 >= 8) out.push_back(cycles[(i + j) / 2]);
        i = j + 1;
    }
    return out;
}

// The level in 10 ms steps from a start.
std::vector<double> envelope(const Sound& s, double from, double seconds) {
    const size_t step = static_cast<size_t>(s.rate / 100),
                 first = static_cast<size_t>(from * s.rate);
    std::vector<double> out;
    for (size_t at = first; out.size() < seconds * 100 && at + step <= s.mono.size(); at += step) {
        double sum = 0;
        for (size_t i = at; i < at + step; ++i) sum += s.power[i];
        out.push_back(std::sqrt(sum / step));
    }
    return out;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    const double ma = std::accumulate(a.begin(), a.begin() + n, 0.0) / n;
    const double mb = std::accumulate(b.begin(), b.begin() + n, 0.0) / n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

// A sine of 32 bytes a cycle, `cycles` long, fading out over its last quarter.
FourChannel::Slot& tone(FourChannel& m, int number, int cycles, uint8_t finetune = 0) {
    FourChannel::Slot& s = m.sample(number, static_cast<uint16_t>(16 * cycles));
    for (size_t k = 0; k < s.data.size(); ++k) {
        const double fade = std::min(1.0, 4.0 * (s.data.size() - k) / s.data.size());
        s.data[k] = static_cast<int8_t>(std::lround(100 * fade * std::sin(2 * M_PI * k / 32)));
    }
    s.finetune = finetune;
    return s;
}

// Notes 24..35 (B-3 the highest): a tone of 20 cycles lasts 38 ms or less, so that at speed 3
// every row's note ends before the next row.
uint16_t note(int n) { return music::PERIOD_TABLE[0][24 + n % 12]; }

// Renders the module both ways and compares them over the tracker's whole song.
void expect_played_as_in_the_tracker(const FourChannel& m) {
    test_support::TempDir dir;
    const std::vector<uint8_t> original = m.bytes();
    dir.write("orig.mod", original);
    dir.write("import.mod", import_module(original).module);
    const auto path = [&](const std::string& file) {
        return "'" + (dir.path() / file).string() + "'";
    };
    const std::string tracker = std::string(OPENMPT) + " --render --force -q --output-type wav " +
                                path("orig.mod") + " > /dev/null 2>&1";
    ASSERT_EQ(0, std::system(tracker.c_str()));
    const Sound theirs = read_wav(dir.path() / "orig.mod.wav");
    const double seconds = theirs.mono.size() / theirs.rate;
    const std::string magazine = std::string(KORVANE_BUILD_DIR) + "/tools/songrender -f " +
                                 path("import.mod") + " -t " + std::to_string(seconds + 0.5) + " " +
                                 path("ours.wav") + " 2>&1";
    ASSERT_EQ(0, std::system(magazine.c_str()));
    const Sound ours = read_wav(dir.path() / "ours.wav");

    const std::vector<Note> a = notes_of(theirs), b = notes_of(ours);
    ASSERT_GE(b.size(), a.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "note " << i << " at " << a[i].start << " s");
        EXPECT_NEAR(a[i].start - a[0].start, b[i].start - b[0].start, TICK_SECONDS);
        EXPECT_EQ(on_the_left(theirs, a[i].start), on_the_left(ours, b[i].start));
        const std::vector<double> pa = pitches(a[i].cycles), pb = pitches(b[i].cycles);
        ASSERT_EQ(pa.size(), pb.size());
        for (size_t k = 0; k < pa.size(); ++k)
            EXPECT_NEAR(1200 * std::log2(pb[k] / pa[k] / CLOCK_RATIO), 0.0, PITCH_CENTS)
                << pa[k] << " Hz in the tracker, " << pb[k] << " Hz in the magazine";
    }
    // The envelopes from the first note to the end of the last, at the best of the lags within
    // 10 ms (the players start their voices a few milliseconds apart within a tick).
    const double span = a.back().start + 0.1 - a[0].start;
    const std::vector<double> level = envelope(theirs, a[0].start, span);
    double best = -1;
    for (int lag = -10; lag <= 10; ++lag)
        best = std::max(best, correlation(level, envelope(ours, b[0].start + lag / 1000.0, span)));
    EXPECT_GE(best, 0.95);
}

class AgainstTheTracker : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(OPENMPT)) GTEST_SKIP() << "openmpt123 missing";
        tone(m, 1, 20);
        m.patterns.assign(1, std::vector<Cell>(music::ROWS_PER_PATTERN * 4));
    }
    FourChannel m;
};

TEST_F(AgainstTheTracker, PatternDelays) {
    for (int row = 0; row < 24; ++row) m.at(0, row, row % 4) = {1, note(row), 0, 0};
    m.at(0, 2, 1) = {0, 0, 0xE, 0xE1};
    m.at(0, 5, 3) = {1, note(5), 0xE, 0xE3};
    m.at(0, 9, 0) = {0, 0, 0xF, 0x03};
    m.at(0, 12, 2) = {1, note(12), 0xE, 0xEF};
    m.at(0, 23, 1) = {0, 0, 0xD, 0x00};
    expect_played_as_in_the_tracker(m);
}

TEST_F(AgainstTheTracker, PatternLoops) {
    for (int row = 0; row < 20; ++row) m.at(0, row, row % 2) = {1, note(row), 0, 0};
    m.at(0, 2, 2) = {0, 0, 0xE, 0x60};
    m.at(0, 5, 2) = {0, 0, 0xE, 0x62};  // rows 2..5 three times
    m.at(0, 9, 3) = {0, 0, 0xE, 0x60};
    m.at(0, 11, 3) = {0, 0, 0xE, 0x61};  // rows 9..11 twice, with a delay in them
    m.at(0, 10, 2) = {0, 0, 0xE, 0xE1};
    m.at(0, 19, 2) = {0, 0, 0xD, 0x00};
    expect_played_as_in_the_tracker(m);
}

// Each note with an arpeggio over two rows: its three pitches in the sample's finetune. The
// notes are 12..19, so that an octave above stays within the table.
TEST_F(AgainstTheTracker, ArpeggiosOnFinetunedSamples) {
    tone(m, 2, 100, 14);  // finetune -2
    tone(m, 3, 100, 3);   // +3
    const uint8_t params[] = {0x4C, 0x37, 0x5A, 0xC3};
    for (int k = 0; k < 8; ++k) {
        const int row = 4 * k;
        m.at(0, row, k % 4) = {static_cast<uint8_t>(2 + k % 2), music::PERIOD_TABLE[0][12 + k], 0,
                               params[k % 4]};
        m.at(0, row + 1, k % 4) = {0, 0, 0, params[k % 4]};
    }
    m.at(0, 31, 0) = {0, 0, 0xD, 0x00};
    expect_played_as_in_the_tracker(m);
}

}  // namespace
}  // namespace music
