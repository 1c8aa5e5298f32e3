#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/sound_card/card_fixture.h"

using namespace sound_card_test;
using platform::InterruptVector;
using test_support::TestPc;

namespace {

struct Counter {
    std::atomic<int> calls{0};
    static void handler(void* self) { ++static_cast<Counter*>(self)->calls; }
    InterruptVector vector() { return {&Counter::handler, this}; }
};

void render_frames(platform::Pc& pc, size_t frames) {
    std::vector<int16_t> out(2 * frames);
    pc.render_audio(out.data(), frames);
}

}  // namespace

TEST(Timer, InterruptRateFollowsTheDivisor) {
    struct Case {
        uint16_t divisor;
        double seconds;
        int calls;
    };
    // 1193182 / divisor interrupts per emulated second; 0 counts as 65536.
    const Case cases[] = {
        {1193, 1.0, 1000}, {1193, 10.0, 10001}, {0, 1.0, 18}, {0, 10.0, 182}, {11932, 1.0, 100}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.divisor);
        TestPc t;
        Counter counter;
        t.pc->disable_interrupts();
        t.pc->hook_timer_interrupt(counter.vector());
        t.pc->set_timer_divisor(k.divisor);
        t.pc->enable_interrupts();
        EXPECT_EQ(k.divisor, t.pc->timer_divisor());
        platform::render_seconds(*t.pc, k.seconds);
        EXPECT_NEAR(k.calls, counter.calls, 1);
    }
}

TEST(Timer, HookUnhookAndChain) {
    TestPc t;
    Counter counter;
    const InterruptVector bios = t.pc->timer_vector();
    EXPECT_EQ(bios, t.pc->hook_timer_interrupt(counter.vector()));
    EXPECT_EQ(counter.vector(), t.pc->timer_vector());
    platform::render_seconds(*t.pc, 1.0);
    EXPECT_NEAR(18, counter.calls, 1);
    EXPECT_EQ(0u, t.pc->bios_ticks());  // the system clock's handler no longer runs ...

    t.pc->chain_timer_interrupt(bios);  // ... unless chained to
    EXPECT_EQ(1u, t.pc->bios_ticks());

    t.pc->unhook_timer_interrupt(bios);
    EXPECT_EQ(bios, t.pc->timer_vector());
    platform::render_seconds(*t.pc, 1.0);
    EXPECT_NEAR(19, t.pc->bios_ticks(), 1);
}

TEST(Timer, LoadingACountRestartsTheChannel) {
    // 2000 frames into a period of 65536 clocks (2636.4 frames), a count of 1193 is loaded:
    // its first interrupt comes 1193 clocks (47.99 frames) later, not at once. An interrupt runs
    // at the first frame boundary at or after its time.
    TestPc t;
    Counter counter;
    t.pc->hook_timer_interrupt(counter.vector());
    render_frames(*t.pc, 2000);
    EXPECT_EQ(0, counter.calls);
    t.pc->set_timer_divisor(1193);
    render_frames(*t.pc, 48);
    EXPECT_EQ(0, counter.calls);
    render_frames(*t.pc, 1);
    EXPECT_EQ(1, counter.calls);
    render_frames(*t.pc, 48000);
    EXPECT_NEAR(1001, counter.calls, 1);
}

TEST(Timer, InterruptWaitsWhileDisabledAndTheAudioClockGoesOn) {
    TestPc t;
    Counter counter;
    t.pc->hook_timer_interrupt(counter.vector());
    t.pc->set_timer_divisor(1193);
    t.pc->disable_interrupts();
    std::vector<int16_t> out(2 * 4800);
    std::thread audio([&] { t.pc->render_audio(out.data(), 4800); });  // returns while disabled
    audio.join();
    EXPECT_EQ(0, counter.calls);
    t.pc->enable_interrupts();
    // The request held while disabled is served once, then the rate is as before.
    std::thread more([&] { t.pc->render_audio(out.data(), 4800); });
    more.join();
    EXPECT_NEAR(1 + 100, counter.calls, 1);
}

TEST(Timer, MainFlowProgramsTheCardWhileTheAudioThreadMixes) {
    // As at a song switch with the sound device running: init_card and the sample upload on the
    // main flow, the timer and the chip on the audio thread.
    Card c;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<int16_t> out(2 * 480);
        while (!done) c.t.pc->render_audio(out.data(), 480);
    });
    for (int round = 0; round < 3; ++round) {
        music::init_card(c.m, BASE);
        music::write_mix_control(c.m, music::MIX_MUSIC_ON);
        c.load(0, sine(32));
        for (uint8_t v = 0; v < 8; ++v) c.play(v, 0, 0, 32, 8, static_cast<uint16_t>(276 + v));
        c.read16(3, 0x8A);
    }
    done = true;
    audio.join();
    EXPECT_GT(peak(c.render(0.05)), 1000);
}
