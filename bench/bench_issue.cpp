// The issue builder: the whole demo issue from its sources, and packing one article plane.
#include <benchmark/benchmark.h>

#include <string>

#include "issue/issue_files.h"
#include "issue/pack.h"

namespace {

issue::IssueSources demo_sources() {
    const std::string dir = KORVANE_ISSUE_DIR;
    return {dir + "/articles", dir + "/pictures", dir + "/screens", dir + "/songs"};
}

void BM_BuildDemoIssue(benchmark::State& state) {
    const issue::IssueSources sources = demo_sources();
    // Every pass starts again from the source directories, so reading them is part of the measured
    // time.
    for (auto _ : state) benchmark::DoNotOptimize(issue::build_issue(sources));
}
BENCHMARK(BM_BuildDemoIssue)->Unit(benchmark::kMillisecond);

void BM_PackArticlePlane(benchmark::State& state) {
    // Built once before the loop, so that only the packing is timed. Index 1 needs an issue of at
    // least two articles.
    const issue::BuiltIssue built = issue::build_issue(demo_sources());
    const issue::Planes planes = issue::article_planes(built.articles[1]);  // 32 pages
    for (auto _ : state) benchmark::DoNotOptimize(issue::pack_plane(planes.chars));
    // Counts the plane's unpacked bytes, so the reported rate is input consumed, not packed
    // output.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(planes.chars.size()));
}
BENCHMARK(BM_PackArticlePlane);

}  // namespace
