// The music as a user hears it: the F1 song from the start, F1..F7 in the menu changing the
// song, and a machine without the sound card telling so and staying silent.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "host/run.h"
#include "shell/magazine.h"
#include "tests/whole/whole_run.h"

namespace whole {
namespace {

constexpr int RATE = platform::AUDIO_RATE;
// The window length must be a power of two, as fft needs.
constexpr int WINDOW = 4096;
constexpr int BANDS = 24;

// Averages the two channels into one. If the file does not open, it records a failure and returns
// an empty vector, which signature turns into a loudness of 0.
std::vector<float> read_mono(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr) << path;
    if (!f) return {};
    EXPECT_EQ(info.samplerate, RATE);
    EXPECT_EQ(info.channels, 2);
    std::vector<float> stereo(static_cast<size_t>(info.frames) * 2);
    // sf_readf_float counts in frames, not in single values, so it fills info.frames * 2 floats.
    sf_readf_float(f, stereo.data(), info.frames);
    sf_close(f);
    std::vector<float> mono(static_cast<size_t>(info.frames));
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

// Transforms in place by radix 2, without scaling the result. The size must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // j counts along with i but with its bits reversed: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
    // Swapping only when i < j keeps a pair from being swapped back when i reaches its other half.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of len / 2 values into one of len, so the short ones
    // must be finished first. t steps through the powers of w.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w =
            std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> t = 1;
            for (size_t k = 0; k < len / 2; ++k, t *= w) {
                // u and v are copies, because the next two lines overwrite both places they came
                // from.
                const auto u = a[i + k], v = a[i + k + len / 2] * t;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// A song's signature: its loudness, and its mean spectrum in log-spaced bands (40 Hz to 16
// kHz), in decibels relative to the band mean, so that loudness and timbre are both seen.
struct Signature {
    double rms = 0;
    std::array<double, BANDS> bands{};
};

// Works through windows that follow each other without overlap, and drops a rest shorter than
// WINDOW. If not even one window fits, the loudness is 0 and the bands come out equal.
Signature signature(const std::vector<float>& mono, size_t from, size_t count) {
    Signature s;
    std::array<double, BANDS> power{};
    double sum = 0;
    size_t windows = 0;
    for (size_t at = from; at + WINDOW <= from + count && at + WINDOW <= mono.size();
         at += WINDOW, ++windows) {
        std::vector<std::complex<double>> a(WINDOW);
        for (int i = 0; i < WINDOW; ++i) {
            // The taper towards both ends of the window keeps strong tones from leaking into
            // distant bands. The loudness below is summed from the samples without it.
            const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (WINDOW - 1));
            a[i] = mono[at + i] * hann;
            sum += static_cast<double>(mono[at + i]) * mono[at + i];
        }
        fft(a);
        // Bin 0 is the constant part of the signal, and for real samples the upper half only
        // mirrors the lower.
        for (int k = 1; k < WINDOW / 2; ++k) {
            const double hz = static_cast<double>(k) * RATE / WINDOW;
            // The range from 40 Hz to 400 times that is cut into 24 equal steps of the logarithm:
            // 1000 Hz gives 0.537 * 24 = 12.9, so band 12. floor matters just under 40 Hz, where a
            // plain cast would round a small negative value up into band 0.
            const int band =
                static_cast<int>(std::floor(std::log(hz / 40.0) / std::log(400.0) * BANDS));
            if (band >= 0 && band < BANDS) power[band] += std::norm(a[k]);
        }
    }
    s.rms = windows ? std::sqrt(sum / (windows * WINDOW)) : 0;
    double mean = 0;
    // The small addend keeps the logarithm finite for a band without power.
    for (int b = 0; b < BANDS; ++b) mean += (s.bands[b] = 10 * std::log10(power[b] + 1e-9)) / BANDS;
    // A change of volume shifts all bands by nearly the same number of dB, so taking off the mean
    // leaves the shape of the spectrum, and rms alone carries the loudness.
    for (double& b : s.bands) b -= mean;
    return s;
}

// How far apart two signatures are: the spectral difference in dB (root mean square over the
// bands) plus the loudness difference in dB.
double distance(const Signature& a, const Signature& b) {
    // Equal spectra with one song twice as loud are about 6 dB apart. The addends keep the ratio
    // finite for silence, and two silent songs differ by 0 dB.
    double d = 0;
    for (int i = 0; i < BANDS; ++i) d += (a.bands[i] - b.bands[i]) * (a.bands[i] - b.bands[i]);
    return std::sqrt(d / BANDS) + std::abs(20 * std::log10((a.rms + 1e-9) / (b.rms + 1e-9)));
}

TEST(MusicRun, EachFunctionKeyPlaysItsOwnSongAndF1ComesBackToTheFirst) {
    IssueDir dir;
    const auto wav = dir.path() / "run.wav";
    // Each song plays four seconds after its key; the F1 song starts with the space bar.
    std::string script = "frames 10\nkey space\nshot f1\nframes 240\n";
    for (int k = 2; k <= 7; ++k)
        script +=
            menu_key("f" + std::to_string(k)) + "shot f" + std::to_string(k) + "\nframes 240\n";
    script += menu_key("f1") + "shot f1_again\nframes 240\n" + menu_key("esc") + "frames 200\n";
    ProbeHost host(script, dir.path(), wav.string());
    const auto run = run_magazine(host, dir);
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(host.shots_taken.size(), 8u);
    const std::vector<float> mono = read_mono(wav);
    // Three and a half seconds end before the four seconds given to each song are over, so the
    // next song does not get into the measurement.
    const size_t span = 3 * RATE + RATE / 2;
    // samples_at counts stereo frames, and mono has one value per frame, so the counts serve
    // directly as positions in mono.
    std::vector<Signature> songs;
    for (int k = 1; k <= 7; ++k)
        songs.push_back(signature(mono, host.samples_at["f" + std::to_string(k)], span));
    const Signature again = signature(mono, host.samples_at["f1_again"], span);

    double nearest = 1e9;
    for (int a = 0; a < 7; ++a) {
        EXPECT_GT(songs[a].rms, 0.01) << "song F" << a + 1 << " is silent";
        for (int b = a + 1; b < 7; ++b) {
            const double d = distance(songs[a], songs[b]);
            nearest = std::min(nearest, d);
            EXPECT_GT(d, 1.0) << "F" << a + 1 << " and F" << b + 1 << " sound alike";
        }
    }
    const double same = distance(songs[0], again);
    EXPECT_LT(same, 0.5) << "F1 again does not start the first song again";
    // The fixed limits alone could pass with little room between them. This also asks that the
    // repeat be three times closer than the closest two different songs.
    EXPECT_LT(3 * same, nearest)
        << "the F1 song again is not nearer to itself than songs to each other";
    std::printf("songs: nearest pair %.2f dB apart; F1 and F1 again %.3f dB\n", nearest, same);
}

// A run that ends while a song plays (here the script's end; a closed window or a stop signal
// alike) gives the timer's interrupt back with the program's state: the audio clock, which goes
// on until the host closes its device, then runs the handler the PC had before, never the
// player on state that is gone.
TEST(MusicRun, ARunEndedWhileASongPlaysGivesTheTimerBack) {
    IssueDir dir;
    ProbeHost host(start_to_menu() + "frames 20\nshot menu\nframes 5\n", dir.path());
    platform::Pc pc(host, {}, dir.path(), {"ULTRASND=240,3,3,5,5"});
    const platform::InterruptVector before = pc.timer_vector();
    bool playing = false;
    host.at("menu", [&](platform::Pc& p) { playing = p.timer_vector() != before; });
    host::run_on(pc, host, &shell::run_magazine);
    EXPECT_TRUE(playing) << "the song was playing when the run ended";
    EXPECT_EQ(pc.timer_vector(), before);
    std::vector<int16_t> sound(2 * 4800);
    pc.render_audio(sound.data(), 4800);  // the audio clock after the run
}

TEST(MusicRun, WithoutTheSoundCardTheMagazineSaysSoAndRunsSilent) {
    IssueDir dir;
    const auto wav = dir.path() / "run.wav";
    // F2 is pressed as well, so that choosing a song is also covered by the check for silence.
    const std::string script = start_to_menu() + "shot menu\n" + menu_key("f2") + "frames 120\n" +
                               menu_move(0, EXIT_ITEM) + "shot exit_lit\n" + menu_click() +
                               "frames 200\n";
    ProbeHost host(script, dir.path(), wav.string());
    host.at("menu", [](platform::Pc& pc) { expect_menu_with(pc, 0); });
    host.at("exit_lit", [](platform::Pc& pc) { expect_menu_with(pc, EXIT_ITEM); });
    // The empty environment replaces the default argument, so the run has no ULTRASND setting.
    const auto run = run_magazine(host, dir, {}, {});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(host.shots_taken.size(), 2u);
    EXPECT_NE(run.stdout_text.find("No Gravis Ultrasound found!!!!"), std::string::npos)
        << run.stdout_text;
    EXPECT_NE(run.stdout_text.find("Running Korvane without music!!!!"), std::string::npos);
    const std::vector<float> mono = read_mono(wav);
    // all_of is true for an empty range, so the recording must first be shown to have some length.
    EXPECT_GT(mono.size(), static_cast<size_t>(3 * RATE));
    EXPECT_TRUE(std::all_of(mono.begin(), mono.end(), [](float v) { return v == 0; }));
}

}  // namespace
}  // namespace whole
