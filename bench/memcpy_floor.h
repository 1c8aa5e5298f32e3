// The floor of the drawing benchmarks: a memcpy of as many bytes as a drawing writes, timed in
// the same run, so that the counter x_memcpy (the drawing's CPU time over the copy's) compares
// like with like on whatever machine and load the run has.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace bench {

inline double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds of one memcpy of `bytes` bytes between two buffers that stay in the cache, as the
// drawings' source and screen do.
inline double memcpy_seconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    std::memcpy(to.data(), from.data(), bytes);
    int copies = 0;
    const double start = thread_cpu_seconds();
    double spent = 0;
    for (; spent < 0.02; spent = thread_cpu_seconds() - start, ++copies) {
        for (int i = 0; i < 16; ++i) {
            benchmark::DoNotOptimize(from.data());
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
    }
    return spent / (16.0 * copies);
}

// Runs draw once per iteration of the state and reports x_memcpy: the CPU time of one draw over
// that of a memcpy of the `bytes` it writes.
template <class Draw>
void against_memcpy(benchmark::State& state, size_t bytes, Draw draw) {
    const double start = thread_cpu_seconds();
    for (auto _ : state) draw();
    const double per_draw =
        (thread_cpu_seconds() - start) / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = per_draw / memcpy_seconds(bytes);
}

}  // namespace bench
