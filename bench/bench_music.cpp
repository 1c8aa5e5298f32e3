// The song player: a minute of an 8-channel song rendered offline through the engine and the
// sound chip stand-in, and the cost of the slowest single timer interrupt of the player.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "music/offline_song.h"
#include "tests/music/module_writer.h"
#include "tests/support/test_pc.h"

namespace {

constexpr int SONG_SECONDS = 60;

// Eight busy channels: a note on every channel every other row, looping samples, and the
// effects that work on every tick (arpeggio, slides, portamento, vibrato, volume slides).
std::vector<uint8_t> busy_song() {
    music_test::ModuleWriter w;
    for (int n = 1; n <= 8; ++n) {
        auto& s = w.sample(n, 2048u * n, static_cast<uint8_t>(n * 17));
        for (size_t k = 0; k < s.data.size(); ++k)
            s.data[k] = static_cast<uint8_t>((k * (n + 3)) & 0x80 ? 0x50 : 0xB0);
        s.volume = 40;
        s.loop_start_words = 256;
        s.loop_length_words = static_cast<uint16_t>(1024 * n - 256);
    }
    const int periods[6] = {428, 381, 339, 320, 285, 254};
    const int effects[8][2] = {{0x0, 0x47}, {0x4, 0x86}, {0x1, 0x02}, {0x2, 0x02},
                               {0x3, 0x08}, {0xA, 0x21}, {0x6, 0x11}, {0x5, 0x12}};
    w.song_length = 4;
    for (int p = 0; p < 4; ++p) {
        w.orders[p] = static_cast<uint8_t>(p);
        for (int row = 0; row < 64; ++row)
            for (int ch = 0; ch < 8; ++ch) {
                const bool note = (row + ch) % 2 == 0;
                w.cell(p, row, ch, note ? ch + 1 : 0, note ? periods[(row + ch + p) % 6] : 0,
                       effects[(ch + row / 8) % 8][0], effects[(ch + row / 8) % 8][1]);
            }
    }
    return w.bytes();
}

// The busy song loaded and started on a PC of its own.
struct Player {
    Player() {
        song.pc().set_one_thread();  // as songrender plays it
        dir.write("kor004.dat", busy_song());
        song.load("kor004.dat");
        song.start();
    }
    test_support::TempDir dir;
    music::OfflineSong song{dir.path()};
};

void BM_SongRenderedOffline(benchmark::State& state) {
    std::vector<int16_t> chunk(2 * 480);
    for (auto _ : state) {
        Player p;
        for (int i = 0; i < SONG_SECONDS * platform::AUDIO_RATE / 480; ++i) {
            p.song.render(chunk.data(), 480);
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    // emulated song seconds per second of work: how many times faster than real time
    state.counters["faster_than_real_time"] = benchmark::Counter(
        SONG_SECONDS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SongRenderedOffline)->Unit(benchmark::kMillisecond);

// Times every call of the player's interrupt handler over a minute of the song.
struct TimedHandler {
    platform::InterruptVector inner;
    double worst_us = 0, total_us = 0;
    long calls = 0;
    static void run(void* self) {
        auto* h = static_cast<TimedHandler*>(self);
        const auto start = std::chrono::steady_clock::now();
        h->inner.handler(h->inner.context);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        const double us = took.count();
        h->worst_us = std::max(h->worst_us, us);
        h->total_us += us;
        ++h->calls;
    }
};

void BM_WorstMusicInterrupt(benchmark::State& state) {
    std::vector<int16_t> chunk(2 * 480);
    double worst = 0, mean = 0;
    for (auto _ : state) {
        Player p;
        TimedHandler timed;
        timed.inner = p.song.pc().hook_timer_interrupt({&TimedHandler::run, &timed});
        for (int i = 0; i < SONG_SECONDS * platform::AUDIO_RATE / 480; ++i)
            p.song.render(chunk.data(), 480);
        p.song.pc().hook_timer_interrupt(timed.inner);
        worst = std::max(worst, timed.worst_us);
        mean = timed.total_us / static_cast<double>(std::max(timed.calls, 1L));
    }
    state.counters["worst_interrupt_us"] = worst;
    state.counters["mean_interrupt_us"] = mean;
}
BENCHMARK(BM_WorstMusicInterrupt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
