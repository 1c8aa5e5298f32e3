// The reader's drawing and unpacking: a page with one small and one large picture drawn through
// the banked window, and a whole plane unpacked.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/memcpy_floor.h"
#include "reader/article.h"
#include "reader/page_renderer.h"
#include "reader/pictures.h"
#include "tests/support/test_pc.h"

namespace {

void BM_RenderPageWithPictures(benchmark::State& state) {
    platform::MachineProfile profile;
    profile.granularity = static_cast<uint16_t>(state.range(0));
    test_support::TestPc test_pc(profile);
    display::Display display(*test_pc.pc);
    auto data = std::make_unique<reader::ReaderData>();
    display.window_step = static_cast<uint16_t>(64 / profile.granularity);
    test_pc.pc->vbe_set_mode(0x101);
    test_pc.dir.write("kor003.dat", std::vector<uint8_t>(reader::SMALL_PICTURE_BYTES, 77));
    test_pc.dir.write("kor002.dat", std::vector<uint8_t>(reader::LARGE_PICTURE_BYTES, 88));

    std::mt19937 random(3);
    for (uint32_t i = 0; i < reader::PLANE_BYTES; ++i) {
        data->char_plane[i] = static_cast<uint8_t>(random() % 128);
        data->colour_plane[i] = static_cast<uint8_t>(random() % 16);
    }
    data->char_plane[80 * 6 + 32] = 0x80;  // small picture over the first window boundary
    data->char_plane[80 * 2 + 10] = 0x90;  // large picture
    // The page's cells and both pictures.
    const size_t bytes = reader::PAGE_ROWS * reader::ROW_BYTES + reader::SMALL_PICTURE_BYTES +
                         reader::LARGE_PICTURE_BYTES;
    bench::against_memcpy(state, bytes, [&] {
        reader::render_page(display, *data, 0);
        reader::draw_page_pictures(*test_pc.pc, display, *data, 0);
        benchmark::DoNotOptimize(test_pc.pc->video_memory()[0]);
    });
}
BENCHMARK(BM_RenderPageWithPictures)->Arg(64)->Arg(1)->Unit(benchmark::kMicrosecond);

// range 0: text-like (literals with runs of spaces); range 1: literals only (64000 input bytes).
void BM_UnpackPlane(benchmark::State& state) {
    std::vector<uint8_t> packed;
    std::mt19937 random(5);
    for (uint32_t produced = 0; produced < reader::PLANE_BYTES;) {
        if (state.range(0) == 0 && random() % 4 == 0) {
            const uint8_t n = static_cast<uint8_t>(1 + random() % 127);
            packed.insert(packed.end(), {static_cast<uint8_t>(0x80 + n), 32});
            produced += n;
        } else {
            packed.push_back(static_cast<uint8_t>(random() % 128));
            produced += 1;
        }
    }
    reader::Buffer plane;
    for (auto _ : state) {
        reader::unpack_plane(packed.data(), static_cast<uint32_t>(packed.size()), plane);
        benchmark::DoNotOptimize(plane.data());
    }
}
BENCHMARK(BM_UnpackPlane)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
