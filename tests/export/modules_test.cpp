// The songs written as standard 8-channel modules play in a module player as the magazine's
// player plays them: openmpt123's render of each module against the export's own render, as
// loudness envelopes of 250 ms.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <vector>

#include "tests/export/export_fixture.h"
#include "tests/support/test_pc.h"

namespace {

namespace fs = std::filesystem;

constexpr int RATE = 48000;
constexpr size_t WINDOW = RATE / 4;  // 250 ms
constexpr size_t STRETCH = 30 * 4;   // 30 s of windows
constexpr int LAG_LIMIT = 4;         // 1 s of windows
constexpr int LAG_SEARCH = 5 * 4;    // the lags looked at: 5 s either way

// The loudness of each 250 ms of the file's sound (both channels): its RMS in dB below full
// scale, silence at -80 dB; empty when the file cannot be read.
std::vector<double> envelope(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<double> out;
    if (!f) return out;
    EXPECT_EQ(RATE, info.samplerate) << path;
    std::vector<float> block(WINDOW * info.channels);
    sf_count_t got;
    while ((got = sf_readf_float(f, block.data(), WINDOW)) == static_cast<sf_count_t>(WINDOW)) {
        double sum = 0;
        for (float v : block) sum += double{v} * v;
        out.push_back(20 * std::log10(std::max(std::sqrt(sum / block.size()), 1e-4)));
    }
    sf_close(f);
    return out;
}

// The correlation of a[from, from + n) with b shifted by lag; the overlap only.
double correlation(const std::vector<double>& a, const std::vector<double>& b, size_t from,
                   size_t n, int lag) {
    std::vector<double> x, y;
    for (size_t i = from; i < from + n && i < a.size(); ++i) {
        const long j = static_cast<long>(i) + lag;
        if (j < 0 || j >= static_cast<long>(b.size())) continue;
        x.push_back(a[i]);
        y.push_back(b[static_cast<size_t>(j)]);
    }
    if (x.size() < 8) return 0;
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / x.size();
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / y.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

int best_lag(const std::vector<double>& a, const std::vector<double>& b, size_t from, size_t n,
             double& best) {
    int lag = 0;
    best = -2;
    for (int l = -LAG_SEARCH; l <= LAG_SEARCH; ++l) {
        const double c = correlation(a, b, from, n, l);
        if (c > best) best = c, lag = l;
    }
    return lag;
}

class Module : public testing::TestWithParam<int> {};

TEST_P(Module, PlaysInOpenmpt123AsThePlayerPlaysIt) {
    if (!export_test::have("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
    const std::string n = std::to_string(GetParam());
    const fs::path songs = export_test::demo_export() / "html/songs";
    test_support::TempDir dir;
    fs::copy(songs / ("f" + n + ".mod"), dir.path());
    const fs::path log = dir.path() / "openmpt.txt";
    ASSERT_EQ(0, export_test::run_status("cd '" + dir.path().string() +
                                             "' && openmpt123 --render --output-type wav "
                                             "--samplerate 48000 f" +
                                             n + ".mod",
                                         log))
        << export_test::slurp(log);
    const std::vector<double> ours = envelope(songs / ("f" + n + ".flac"));
    const std::vector<double> theirs = envelope(dir.path() / ("f" + n + ".mod.wav"));
    ASSERT_GT(ours.size(), STRETCH);
    ASSERT_GT(theirs.size(), STRETCH);

    double whole = 0;
    const int lag = best_lag(ours, theirs, 0, ours.size(), whole);
    EXPECT_LE(std::abs(lag), LAG_LIMIT) << "song " << n;
    EXPECT_GE(whole, 0.9) << "song " << n << " at a lag of " << lag * 250 << " ms";
    for (size_t from = 0; from + STRETCH <= ours.size(); from += STRETCH) {
        double c = 0;
        const int l = best_lag(ours, theirs, from, STRETCH, c);
        EXPECT_LE(std::abs(l), LAG_LIMIT)
            << "song " << n << ", the 30 s from " << from / 4 << " s: best lag " << l * 250
            << " ms (correlation " << c << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, Module, testing::Range(1, 8));

}  // namespace
