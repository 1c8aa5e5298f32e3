// Composing the issue's seven songs: sample synthesis, patterns and the whole song file.
#include <benchmark/benchmark.h>

#include "issue/music/songs.h"

static void BM_ComposeSongFile(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> file = issue::songs::compose_song_file();
        benchmark::DoNotOptimize(file.data());
    }
}
BENCHMARK(BM_ComposeSongFile)->Unit(benchmark::kMillisecond);
