// What the hosts pay per frame: turning the screen into a picture.
#include <benchmark/benchmark.h>

#include "host/screen.h"
#include "tests/support/test_pc.h"

namespace {

void BM_PresentVesaFrame(benchmark::State& state) {
    test_support::TestPc t;
    t.pc->vbe_set_mode(0x101);
    for (uint32_t i = 0; i < 307200; ++i) t.pc->window()[i % 65536] = static_cast<uint8_t>(i);
    host::Image image;
    for (auto _ : state) {
        host::render_screen(*t.pc, image);
        benchmark::DoNotOptimize(image.rgb.data());
    }
}
BENCHMARK(BM_PresentVesaFrame)->Unit(benchmark::kMicrosecond);

void BM_PresentTextFrame(benchmark::State& state) {
    test_support::TestPc t;
    t.pc->load_8x8_font();
    // Fills 4000 cells of two bytes, character then attribute. Both values wrap at 256, so cell
    // 300 gets character 44 and attribute 52 (2100 - 2048); as 7 is odd, any 256 cells in a row
    // cover all 256 attributes.
    for (int i = 0; i < 4000; ++i) {
        t.pc->text_memory()[2 * i] = static_cast<uint8_t>(i);
        t.pc->text_memory()[2 * i + 1] = static_cast<uint8_t>(i * 7);
    }
    // Kept outside the timed loop, so each pass renders into the same image object.
    host::Image image;
    for (auto _ : state) {
        host::render_screen(*t.pc, image);
        benchmark::DoNotOptimize(image.rgb.data());
    }
}
BENCHMARK(BM_PresentTextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
