// Each of the issue's songs rendered offline as songrender does (the player on the timer
// interrupt, the sound chip's mixer) and, in the same run, by libxmp at 48 kHz stereo with
// linear interpolation, both into memory: audio seconds per CPU second of each, and how many
// times faster the magazine's path is.
#include <benchmark/benchmark.h>
#include <xmp.h>

#include <ctime>
#include <vector>

#include "issue/music/songs.h"
#include "music/offline_song.h"
#include "tests/support/test_pc.h"

namespace {

// As long as a listening of the song, so that its loading counts little.
constexpr int SECONDS = 300;
constexpr size_t CHUNK_FRAMES = platform::AUDIO_RATE / 100;  // songrender's 10 ms

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const std::vector<uint8_t>& song_file() {
    static const std::vector<uint8_t> file = issue::songs::compose_song_file();
    return file;
}

// CPU seconds to render SECONDS of the song through the magazine's player and mixer, from the
// PC's start; adds the part that loading the song took to load.
double korvane_render(const test_support::TempDir& dir, int song, double& load) {
    const double start = cpu_seconds();
    music::OfflineSong offline(dir.path());
    offline.pc().set_one_thread();  // as songrender plays it
    offline.load("kor004.dat", music::SONG_OFFSETS[song]);
    load += cpu_seconds() - start;
    offline.start();
    std::vector<int16_t> chunk(2 * CHUNK_FRAMES);
    for (size_t done = 0; done < SECONDS * platform::AUDIO_RATE; done += CHUNK_FRAMES) {
        offline.render(chunk.data(), CHUNK_FRAMES);
        benchmark::DoNotOptimize(chunk.data());
    }
    return cpu_seconds() - start;
}

// The same through libxmp, from the module's bytes in memory.
double xmp_render(int song) {
    const uint32_t from = music::SONG_OFFSETS[song];
    const uint32_t to = song + 1 < music::SONG_COUNT ? music::SONG_OFFSETS[song + 1]
                                                     : static_cast<uint32_t>(song_file().size());
    const double start = cpu_seconds();
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, song_file().data() + from, to - from) != 0) {
        xmp_free_context(context);
        return 0;
    }
    xmp_start_player(context, platform::AUDIO_RATE, 0);
    xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
    std::vector<int16_t> chunk(2 * CHUNK_FRAMES);
    for (size_t done = 0; done < SECONDS * platform::AUDIO_RATE; done += CHUNK_FRAMES) {
        xmp_play_buffer(context, chunk.data(), static_cast<int>(chunk.size() * sizeof(int16_t)), 0);
        benchmark::DoNotOptimize(chunk.data());
    }
    xmp_end_player(context);
    xmp_release_module(context);
    xmp_free_context(context);
    return cpu_seconds() - start;
}

void BM_SongVersusXmp(benchmark::State& state) {
    const int song = static_cast<int>(state.range(0)) - 1;
    test_support::TempDir dir;
    dir.write("kor004.dat", song_file());
    double korvane = 0, xmp = 0, load = 0;
    for (auto _ : state) {
        korvane += korvane_render(dir, song, load);
        xmp += xmp_render(song);
    }
    if (xmp == 0) {
        state.SkipWithError("libxmp did not load the song");
        return;
    }
    const double audio = SECONDS * static_cast<double>(state.iterations());
    state.counters["korvane_x"] = audio / korvane;  // audio seconds per CPU second
    state.counters["xmp_x"] = audio / xmp;
    state.counters["ratio"] = xmp / korvane;
    state.counters["load_ms"] = 1000 * load / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SongVersusXmp)
    ->DenseRange(1, music::SONG_COUNT)
    ->ArgName("song")
    ->Unit(benchmark::kMillisecond);

}  // namespace
