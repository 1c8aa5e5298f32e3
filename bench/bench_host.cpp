// What the hosts pay per frame: turning the screen into a picture.
#include <benchmark/benchmark.h>

#include "bench/memcpy_floor.h"
#include "host/screen.h"
#include "tests/support/test_pc.h"

namespace {

// What the window host does with a changed screen before it hands it to SDL: the picture, then
// its RGB, on the widest path this CPU runs.
void present(benchmark::State& state, const platform::Pc& pc) {
    host::Image image;
    host::RgbConverter converter;
    host::render_screen(pc, image);
    std::vector<uint8_t> rgb(3 * image.pixels.size());
    bench::against_memcpy(state, rgb.size(), [&] {
        host::render_screen(pc, image);
        converter.convert(image, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    });
}

void BM_PresentVesaFrame(benchmark::State& state) {
    test_support::TestPc t;
    t.pc->vbe_set_mode(0x101);
    for (uint32_t i = 0; i < 307200; ++i) t.pc->window()[i % 65536] = static_cast<uint8_t>(i);
    present(state, *t.pc);
}
BENCHMARK(BM_PresentVesaFrame)->Unit(benchmark::kMicrosecond);

void BM_PresentTextFrame(benchmark::State& state) {
    test_support::TestPc t;
    t.pc->load_8x8_font();
    for (int i = 0; i < 4000; ++i) {
        t.pc->text_memory()[2 * i] = static_cast<uint8_t>(i);
        t.pc->text_memory()[2 * i + 1] = static_cast<uint8_t>(i * 7);
    }
    present(state, *t.pc);
}
BENCHMARK(BM_PresentTextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
