// The exporter's reading of the menu's titles from the menu picture: the demo issue's menu, and
// pictures of a short pattern repeated, as a damaged screen file can be, where the pattern holds
// one item's mark or every item's.
#include <benchmark/benchmark.h>

#include <numeric>
#include <string>
#include <vector>

#include "display/display.h"
#include "issue/issue_files.h"
#include "tools/export/articles.h"

namespace {

void BM_MenuTitlesDemo(benchmark::State& state) {
    const std::string dir = KORVANE_ISSUE_DIR;
    const std::vector<uint8_t> screen =
        issue::build_issue({dir + "/articles", dir + "/pictures", dir + "/screens", dir + "/songs"})
            .kor005;
    for (auto _ : state) benchmark::DoNotOptimize(issue_export::menu_titles(screen.data()));
}
BENCHMARK(BM_MenuTitlesDemo)->Unit(benchmark::kMillisecond);

void BM_MenuTitlesPattern(benchmark::State& state, std::vector<uint8_t> pattern) {
    std::vector<uint8_t> picture(display::VISIBLE_BYTES);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = pattern[i % pattern.size()];
    for (auto _ : state) benchmark::DoNotOptimize(issue_export::menu_titles(picture.data()));
}
BENCHMARK_CAPTURE(BM_MenuTitlesPattern, one_mark, {0x8A, 0x20, 0x81, 0x9A, 0x80, 0x20})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MenuTitlesPattern, every_mark,
                  [] {
                      std::vector<uint8_t> bytes(256);
                      std::iota(bytes.begin(), bytes.end(), 0);
                      return bytes;
                  }())
    ->Unit(benchmark::kMillisecond);

}  // namespace
