#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>

#include "display/display.h"
#include "display/palettes.h"
#include "tests/support/test_pc.h"

using test_support::TestPc;

namespace {

struct Screen {
    explicit Screen(uint16_t granularity, uint16_t step)
        : t(platform::parse_machine_profile("granularity=" + std::to_string(granularity))),
          d(*t.pc) {
        d.window_step = step;
        t.pc->vbe_set_mode(0x101);
    }
    TestPc t;
    display::Display d;
};

// A DAC that records every entry's values as they are sent, frame by frame.
struct DacLog {
    std::vector<std::array<uint8_t, 768>> frames;
    void attach(TestPc& t) {
        t.host.on_retrace = [this](platform::Pc& pc) { frames.push_back(pc.dac()); };
    }
};

}  // namespace

TEST(BankedScreen, WindowPositionsFollowTheGranularity) {
    const std::tuple<uint16_t, uint16_t, std::array<uint16_t, 5>> cases[] = {
        {64, 1, {0, 1, 2, 3, 4}}, {4, 16, {0, 16, 32, 48, 64}}, {1, 64, {0, 64, 128, 192, 256}}};
    for (const auto& [granularity, step, positions] : cases) {
        Screen s(granularity, step);
        for (uint16_t k = 0; k < 5; ++k) {
            s.d.place_window(k);
            EXPECT_EQ(positions[k], s.d.window_position);
            EXPECT_EQ(65536u * k, s.t.pc->window_base());
        }
    }
}

TEST(BankedScreen, RunCrossesOnTheWrapIncludingAfterItsLastByte) {
    Screen s(4, 16);
    std::vector<uint8_t> bar(65536);
    for (size_t i = 0; i < bar.size(); ++i) bar[i] = static_cast<uint8_t>(i % 253 + 1);
    s.d.copy_screen_run(bar.data(), 65536, 256640);  // the reader bar: window 3 to window 4
    EXPECT_EQ(4 * 16, s.d.window_position);
    const uint8_t* video = s.t.pc->video_memory();
    EXPECT_EQ(0, std::memcmp(video + 256640, bar.data(), bar.size()));
    // Window 3 offsets 60032..65535 hold the first 5504 bytes.
    EXPECT_EQ(bar[5503], video[3 * 65536 + 65535]);
    EXPECT_EQ(bar[5504], video[4 * 65536]);

    Screen exact(64, 1);
    std::vector<uint8_t> ones(100, 1);
    exact.d.copy_screen_run(ones.data(), 100, 65536 - 100);  // ends exactly on the boundary
    EXPECT_EQ(1, exact.d.window_position);
}

TEST(BankedScreen, ClearWritesTheWholeWindowOnly) {
    Screen s(64, 1);
    std::fill(s.t.pc->window(), s.t.pc->window() + 65536, 7);
    s.d.place_window(1);
    std::fill(s.t.pc->window(), s.t.pc->window() + 65536, 7);
    s.d.clear_window();
    EXPECT_EQ(7, s.t.pc->video_memory()[65535]);
    EXPECT_EQ(0, s.t.pc->video_memory()[65536]);
    EXPECT_EQ(0, s.t.pc->video_memory()[131071]);
    EXPECT_EQ(1, s.d.window_position);
}

TEST(Fades, FullFadesTakeSixtyFourFramesUploadThenWait) {
    TestPc t;
    display::Display d(*t.pc);
    DacLog log;
    log.attach(t);
    display::Palette target{};
    for (size_t i = 0; i < target.size(); ++i) target[i] = static_cast<uint8_t>(i % 64);
    d.fade_to_palette(target);
    ASSERT_EQ(64u, log.frames.size());
    EXPECT_EQ(target, d.work);
    EXPECT_EQ(target, log.frames[63]);  // each step is sent before its retrace
    EXPECT_EQ(log.frames[62], log.frames[63]);
    EXPECT_EQ(1, log.frames[0][1]);

    log.frames.clear();
    d.fade_to_black();
    ASSERT_EQ(64u, log.frames.size());
    EXPECT_EQ(display::Palette{}, log.frames[62]);  // the largest component, 63, is 0 at step 63
    EXPECT_NE(display::Palette{}, log.frames[61]);
    EXPECT_EQ(display::Palette{}, d.work);

    log.frames.clear();
    d.fade_to_black();  // already black: still 64 frames
    EXPECT_EQ(64u, log.frames.size());
}

TEST(Fades, PageFadesTouchOnlyThePageColoursAndWaitBeforeUploading) {
    TestPc t;
    display::Display d(*t.pc);
    d.fade_to_palette(display::READER_PALETTE);
    t.pc->dac_write(250, 38, 63, 51);
    t.pc->dac_write(32, 18, 28, 42);
    DacLog log;
    log.attach(t);
    d.fade_page_out();
    ASSERT_EQ(64u, log.frames.size());
    // The first retrace sees the DAC before the first step is sent.
    EXPECT_EQ(display::READER_PALETTE[3 * 15], log.frames[0][3 * 15]);
    const auto& dac = t.pc->dac();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(0, dac[3 * i] | dac[3 * i + 1] | dac[3 * i + 2]);
    for (int i = 80; i < 240; ++i) EXPECT_EQ(0, dac[3 * i] | dac[3 * i + 1] | dac[3 * i + 2]);
    EXPECT_EQ(38, dac[3 * 250]);
    EXPECT_EQ(18, dac[3 * 32]);
    EXPECT_EQ(display::READER_PALETTE[3 * 29], d.work[3 * 29]);  // entries 16..79 untouched
    d.fade_page_in();
    EXPECT_EQ(display::READER_PALETTE, d.work);
    EXPECT_EQ(38, t.pc->dac()[3 * 250]);
}

// Every byte value in every position of eight, targets below and above (a component above its
// target goes on up through 255 to 0, as a byte does): each frame's DAC and the work palette
// at the end are those of one step per component and frame, taken a component at a time.
TEST(Fades, EachFrameStepsEveryComponentAsAByteAtATimeWould) {
    display::Palette start{}, target{};
    for (size_t i = 0; i < start.size(); ++i) {
        start[i] = static_cast<uint8_t>(i * 7 % 256);
        target[i] = static_cast<uint8_t>(i * 13 % 251);
    }
    const auto up = [&](display::Palette& p, const display::Palette& goal, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (p[i] != goal[i]) ++p[i];
    };
    const auto down = [](display::Palette& p, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (p[i] != 0) --p[i];
    };
    const auto page = [](const std::function<void(size_t, size_t)>& step) {
        step(0, 48);
        step(240, 768);
    };
    using Fade = std::function<void(display::Display&)>;
    using Model = std::function<void(display::Palette&)>;
    const std::tuple<const char*, Fade, Model> fades[] = {
        {"to palette", [&](display::Display& d) { d.fade_to_palette(target); },
         [&](display::Palette& p) { up(p, target, 0, 768); }},
        {"to black", [](display::Display& d) { d.fade_to_black(); },
         [&](display::Palette& p) { down(p, 0, 768); }},
        {"page in", [](display::Display& d) { d.fade_page_in(); },
         [&](display::Palette& p) {
             page([&](size_t a, size_t b) { up(p, display::READER_PALETTE, a, b); });
         }},
        {"page out", [](display::Display& d) { d.fade_page_out(); },
         [&](display::Palette& p) { page([&](size_t a, size_t b) { down(p, a, b); }); }},
    };
    for (const auto& [name, fade, model] : fades) {
        TestPc t;
        display::Display d(*t.pc);
        d.work = start;
        display::Palette expected = start;
        int frame = 0;
        t.host.on_retrace = [&](platform::Pc&) {
            model(expected);
            ++frame;
            // The full fades send before the retrace, the page fades after it: either way the
            // work palette is the model's.
            EXPECT_EQ(expected, d.work) << name << " frame " << frame;
        };
        fade(d);
        EXPECT_EQ(64, frame) << name;
        EXPECT_EQ(expected, d.work) << name;
        // The page fades send entries 0..15 and 64..239.
        const bool whole = std::string(name).rfind("page", 0) != 0;
        for (size_t i = 0; i < 768; ++i) {
            if (whole || i < 48 || (i >= 192 && i < 720)) {
                EXPECT_EQ(expected[i] & 0x3F, t.pc->dac()[i]) << name << " component " << i;
            }
        }
    }
}
