// The reader's drawing and unpacking: a page with one small and one large picture drawn through
// the banked window, and a whole plane unpacked.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/memcpy_floor.h"
#include "reader/article.h"
#include "reader/page_renderer.h"
#include "reader/pictures.h"
#include "tests/support/test_pc.h"

namespace {

// A page of random cells with one small and one large picture in mode 101h, at a window
// granularity of granularity KB. The picture files are in the current directory, or (through)
// in the issue folder behind a current directory of 30 other files, as a run started elsewhere
// has them.
struct PageWithPictures {
    explicit PageWithPictures(uint16_t granularity, bool through = false)
        : test_pc(profile(granularity)),
          display(*test_pc.pc),
          data(std::make_unique<reader::ReaderData>()) {
        display.window_step = static_cast<uint16_t>(64 / granularity);
        test_pc.pc->vbe_set_mode(0x101);
        const test_support::TempDir& pictures = through ? issue : test_pc.dir;
        pictures.write("kor003.dat", std::vector<uint8_t>(reader::SMALL_PICTURE_BYTES, 77));
        pictures.write("kor002.dat", std::vector<uint8_t>(reader::LARGE_PICTURE_BYTES, 88));
        if (through) {
            for (int i = 0; i < 30; ++i)
                test_pc.dir.write("vote" + std::to_string(i) + ".vts", {1});
            test_pc.pc->read_through(issue.path());
        }
        std::mt19937 random(3);
        for (uint32_t i = 0; i < reader::PLANE_BYTES; ++i) {
            data->char_plane[i] = static_cast<uint8_t>(random() % 128);
            data->colour_plane[i] = static_cast<uint8_t>(random() % 16);
        }
        data->char_plane[80 * 6 + 32] = 0x80;  // small picture over the first window boundary
        data->char_plane[80 * 2 + 10] = 0x90;  // large picture
    }
    static platform::MachineProfile profile(uint16_t granularity) {
        platform::MachineProfile p;
        p.granularity = granularity;
        return p;
    }
    void pictures() { reader::draw_page_pictures(*test_pc.pc, display, *data, 0); }

    static constexpr size_t CELL_BYTES = reader::PAGE_ROWS * reader::ROW_BYTES;
    static constexpr size_t PICTURE_BYTES =
        reader::SMALL_PICTURE_BYTES + reader::LARGE_PICTURE_BYTES;

    test_support::TempDir issue;
    test_support::TestPc test_pc;
    display::Display display;
    std::unique_ptr<reader::ReaderData> data;
};

// The whole draw of a page, at granularity 64 and 1 KB: the cells by the widest path the CPU
// has, and both pictures read through the DOS files.
void BM_RenderPageWithPictures(benchmark::State& state) {
    PageWithPictures page(static_cast<uint16_t>(state.range(0)));
    const size_t bytes = PageWithPictures::CELL_BYTES + PageWithPictures::PICTURE_BYTES;
    bench::against_memcpy(state, bytes, [&] {
        reader::render_page(page.display, *page.data, 0);
        page.pictures();
        benchmark::DoNotOptimize(page.test_pc.pc->video_memory()[0]);
    });
}
BENCHMARK(BM_RenderPageWithPictures)->Arg(64)->Arg(1)->Unit(benchmark::kMicrosecond);

// Its two parts: the cells by each path (0 plain, 1 AVX-512), and the pictures alone.
void BM_RenderPageCells(benchmark::State& state) {
    const auto path = static_cast<reader::CellPath>(state.range(0));
    if (!reader::supported(path)) return state.SkipWithError("this CPU lacks the path");
    PageWithPictures page(64);
    bench::against_memcpy(state, PageWithPictures::CELL_BYTES, [&] {
        reader::render_page(page.display, *page.data, 0, path);
        benchmark::DoNotOptimize(page.test_pc.pc->video_memory()[0]);
    });
}
BENCHMARK(BM_RenderPageCells)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// range 0: the files in the current directory; 1: read through to the issue folder.
void BM_DrawPagePictures(benchmark::State& state) {
    PageWithPictures page(64, state.range(0) == 1);
    bench::against_memcpy(state, PageWithPictures::PICTURE_BYTES, [&] {
        page.pictures();
        benchmark::DoNotOptimize(page.test_pc.pc->video_memory()[0]);
    });
}
BENCHMARK(BM_DrawPagePictures)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
