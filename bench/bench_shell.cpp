// The menu's costs: redrawing it from the screen cache, and one idle pass of its poll loop.
#include <benchmark/benchmark.h>

#include "shell/shell.h"
#include "tests/support/test_pc.h"

namespace {

struct Menu {
    Menu() {
        t.dir.write("kor005.dat", std::vector<uint8_t>(372736, 3));
        mag = std::make_unique<shell::Magazine>(*t.pc);
        t.pc->mouse_reset();
        shell::fill_screen_cache(*mag);
        t.pc->vbe_set_mode(0x101);
    }
    test_support::TestPc t;
    std::unique_ptr<shell::Magazine> mag;
};

void BM_CopyMenuScreen(benchmark::State& state) {
    Menu m;
    for (auto _ : state) display::copy_menu_screen(m.mag->display, m.mag->cache);
}
BENCHMARK(BM_CopyMenuScreen)->Unit(benchmark::kMicrosecond);

// Idle passes of the menu (two retraces of a host that does nothing, the port, the mouse).
void BM_MenuIdlePass(benchmark::State& state) {
    Menu m;
    const uint64_t passes = 10000;
    for (auto _ : state) {
        m.t.host.retraces = 0;
        m.t.host.frame_limit = 50 + 64 + 2 * passes;
        try {
            shell::enter_menu(*m.mag);
        } catch (const platform::HostStop&) {
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * passes));
}
BENCHMARK(BM_MenuIdlePass)->Unit(benchmark::kMillisecond);

}  // namespace
