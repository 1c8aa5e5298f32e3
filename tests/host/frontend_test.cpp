// The front end of the window and the browser: a person's input lasts long enough for the
// programs to see it and keeps its order, host keys never reach the program, the picture is shown
// when it changes, the frames are paced by the host's clock, and the end screen waits for a key.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "host/frontend.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"
#include "tests/support/test_pc.h"

namespace {

using host::Input;
using host::MIN_CLICK_FRAMES;
using host::MIN_KEY_FRAMES;
using host::Nanoseconds;
using namespace std::chrono_literals;

constexpr platform::KeyCode ESC = {platform::SCAN_ESC, false}, F1 = {platform::SCAN_F1, false};
constexpr platform::KeyCode F5 = {platform::SCAN_F5, false}, SHIFT = {platform::SCAN_SHIFT, false};
constexpr platform::KeyCode A = {0x1E, false};

// The PC at its next frame, as a host's retrace ends: what is due let go.
void next_frame(platform::Pc& pc, Input& input) {
    pc.wait_retrace();
    input.settle(pc);
}

TEST(FrontendInput, AKeyLetGoSoonerThanTheProgramReadsItStaysDownUntilThen) {
    // Held for `held` frames (0: down and up in the same frame), the key's release shows on the
    // keyboard port MIN_KEY_FRAMES after it went down at the earliest, and never before it is let
    // go.
    for (uint64_t held : {0, 1, 2, 3, 6}) {
        SCOPED_TRACE(held);
        test_support::TestPc t;
        platform::Pc& pc = *t.pc;
        Input input;
        const uint64_t down_at = pc.frame_count();
        input.key(pc, F1, true);
        for (uint64_t i = 0; i < held; ++i) next_frame(pc, input);
        input.key(pc, F1, false);
        while (pc.read_scan_port() == F1.make) {
            ASSERT_LT(pc.frame_count(), down_at + 20);
            next_frame(pc, input);
        }
        EXPECT_EQ(F1.make | 0x80, pc.read_scan_port());
        EXPECT_EQ(down_at + std::max(held, MIN_KEY_FRAMES), pc.frame_count());
    }
}

TEST(FrontendInput, KeysReachThePcInTheirOrder) {
    test_support::TestPc t;
    platform::Pc& pc = *t.pc;
    Input input;
    // Shift tapped and let go, then a: the letter is small, Shift's release went first.
    input.key(pc, SHIFT, true);
    input.key(pc, SHIFT, false);
    input.key(pc, A, true);
    input.key(pc, A, false);
    ASSERT_EQ(1u, pc.key_buffer_size());
    EXPECT_EQ('a', pc.read_key().character);
    // Two keys let go soon, one after the other: their releases keep that order.
    input.key(pc, ESC, true);
    input.key(pc, F1, true);
    input.key(pc, ESC, false);
    input.key(pc, F1, false);
    for (uint64_t i = 0; i < MIN_KEY_FRAMES; ++i) next_frame(pc, input);
    EXPECT_EQ(F1.make | 0x80, pc.read_scan_port());
    // A character is its key, with Shift where it needs it.
    while (pc.key_buffer_size()) pc.read_key();
    for (char ch : {'A', ')', 'z'}) {
        input.character(pc, ch, true);
        input.character(pc, ch, false);
    }
    input.character(pc, '\x01', true);  // no key types it
    std::string typed;
    while (pc.key_buffer_size()) typed += static_cast<char>(pc.read_key().character);
    EXPECT_EQ("A)z", typed);
}

TEST(FrontendInput, AClickLastsAtLeastTheShortestClick) {
    for (uint64_t held : {0, 2, 6}) {
        SCOPED_TRACE(held);
        test_support::TestPc t;
        platform::Pc& pc = *t.pc;
        Input input;
        const uint64_t down_at = pc.frame_count();
        input.button(pc, 0, true);
        for (uint64_t i = 0; i < held; ++i) next_frame(pc, input);
        input.button(pc, 0, false);
        while (pc.mouse_get_state().buttons == 1) {
            ASSERT_LT(pc.frame_count(), down_at + 20);
            next_frame(pc, input);
        }
        EXPECT_EQ(0, pc.mouse_get_state().buttons);
        EXPECT_EQ(down_at + std::max(held, MIN_CLICK_FRAMES), pc.frame_count());
    }
    // The pointer leaving lets go of both buttons, each after its shortest click.
    test_support::TestPc t;
    platform::Pc& pc = *t.pc;
    Input input;
    input.button(pc, 0, true);
    next_frame(pc, input);
    input.button(pc, 1, true);
    EXPECT_EQ(3, pc.mouse_get_state().buttons);
    input.release_buttons();
    for (uint64_t i = 2; i < MIN_CLICK_FRAMES; ++i) next_frame(pc, input);
    EXPECT_EQ(3, pc.mouse_get_state().buttons);
    next_frame(pc, input);
    EXPECT_EQ(2, pc.mouse_get_state().buttons);
    next_frame(pc, input);
    EXPECT_EQ(0, pc.mouse_get_state().buttons);
}

TEST(FrontendInput, PointerMotionCarriesTheFractionsOfAMickey) {
    // A pointer moved by small steps ends where one move of their sum takes it.
    test_support::TestPc steps, whole;
    Input by_steps, at_once;
    for (int i = 0; i < 40; ++i) by_steps.pointer_motion(*steps.pc, 0.25, 0.375);
    at_once.pointer_motion(*whole.pc, 10, 15);
    EXPECT_EQ(whole.pc->mouse_get_state().x, steps.pc->mouse_get_state().x);
    EXPECT_EQ(whole.pc->mouse_get_state().y, steps.pc->mouse_get_state().y);
    EXPECT_EQ(10, whole.pc->mouse_get_state().x);
    EXPECT_EQ(15, whole.pc->mouse_get_state().y);  // two mickeys a pixel down, two a line
}

TEST(FrontendInput, HostKeysActOnceAndNeverReachTheProgram) {
    test_support::TestPc t;
    platform::Pc& pc = *t.pc;
    Input input(host::WINDOW_KEYS);
    platform::Modifiers ctrl;
    ctrl.ctrl = true;
    EXPECT_EQ(host::HostAction::screenshot, input.key(pc, F5, true, ctrl));
    EXPECT_EQ(std::nullopt, input.key(pc, F5, true, ctrl));  // the keyboard's repeat
    EXPECT_EQ(std::nullopt, input.key(pc, F5, false, ctrl));
    EXPECT_FALSE(input.key_went_down());
    EXPECT_EQ(0, pc.read_scan_port());
    // Without Ctrl it is the program's key, as every key of a host without host keys.
    EXPECT_EQ(std::nullopt, input.key(pc, F5, true));
    EXPECT_EQ(F5.make, pc.read_scan_port());
    EXPECT_TRUE(input.key_went_down());
    Input page;
    EXPECT_EQ(std::nullopt, page.key(pc, ESC, true, ctrl));
    EXPECT_EQ(ESC.make, pc.read_scan_port());
}

TEST(FrontendInput, InputNotDeliveredStillCountsItsKeys) {
    test_support::TestPc t;
    platform::Pc& pc = *t.pc;
    Input input(host::WINDOW_KEYS);
    input.deliver(false);
    input.key(pc, {0, false}, true);  // a key the PC lacks
    EXPECT_TRUE(input.key_went_down());
    EXPECT_FALSE(input.key_went_down());  // counted once
    input.key(pc, ESC, true);
    input.mouse_motion(pc, 30, 30);
    input.pointer_motion(pc, 30, 30);
    input.button(pc, 0, true);
    next_frame(pc, input);
    EXPECT_TRUE(input.key_went_down());
    EXPECT_EQ(0, pc.read_scan_port());
    EXPECT_EQ(0u, pc.key_buffer_size());
    const platform::MouseState mouse = pc.mouse_get_state();
    EXPECT_EQ(0, mouse.x);
    EXPECT_EQ(0, mouse.y);
    EXPECT_EQ(0, mouse.buttons);
    // A host key still acts.
    platform::Modifiers alt;
    alt.alt = true;
    EXPECT_EQ(host::HostAction::fullscreen, input.key(pc, {platform::SCAN_ENTER, true}, true, alt));
}

TEST(FrontendPacer, FramesFollowTheHostsClockAndStartAgainWhenFarBehind) {
    const Nanoseconds frame70 = Nanoseconds(1s) / 70, frame60 = Nanoseconds(1s) / 60;
    struct Case {
        Nanoseconds now;
        int hz;
        Nanoseconds wait;
    };
    // From a start at 1 s: on time, a little late (caught up over the next frames), far behind.
    const Case cases[] = {
        {1s, 70, frame70},
        {1s + frame70, 70, frame70},
        {1s + 2 * frame70 + 20ms, 70, 0ns},                 // 20 ms late: no wait ...
        {1s + 2 * frame70 + 20ms, 70, 2 * frame70 - 20ms},  // ... the next frame on time
        {1s + 4 * frame70, 60, frame60},                    // the rate of the graphics mode
        {3s, 70, 0ns},                                      // far behind: from now on
        {3s, 70, frame70},
    };
    host::Pacer pacer;
    pacer.start(1s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.count());
        EXPECT_EQ(c.wait, pacer.wait(c.now, c.hz));
    }
}

// A host's own parts that the test sees and steers.
struct FakeParts : host::Frontend::Parts {
    std::function<void(platform::Pc&)> on_poll;
    int polls = 0, shown = 0;
    Nanoseconds clock{0}, slept{0};
    void poll(platform::Pc& pc) override {
        ++polls;
        if (on_poll) on_poll(pc);
    }
    void show(const host::Image&) override { ++shown; }
    Nanoseconds now() override { return clock; }
    void sleep(Nanoseconds time) override {
        slept += time;
        clock += time;
    }
};

TEST(Frontend, ThePictureIsShownWhenItChanges) {
    test_support::TestPc t;
    platform::Pc& pc = *t.pc;
    pc.set_video_mode(0x13);
    FakeParts parts;
    host::Frontend frontend(parts, {});
    frontend.present(pc);
    frontend.present(pc);
    EXPECT_EQ(1, parts.shown);
    pc.vga13_screen()[100] = 7;
    frontend.present(pc);
    frontend.present(pc);
    EXPECT_EQ(2, parts.shown);
    frontend.repaint();
    frontend.present(pc);
    EXPECT_EQ(3, parts.shown);
}

TEST(Frontend, TheEndScreenWaitsForAKeyAndTheProgramNoLongerGetsInput) {
    // Nothing on a text screen: no wait.
    test_support::TestPc empty;
    FakeParts no_wait;
    host::Frontend(no_wait, {}).wait_at_end(*empty.pc);
    EXPECT_EQ(0, no_wait.polls);

    test_support::TestPc t;
    platform::Pc& pc = *t.pc;
    pc.set_video_mode(3);
    pc.text_memory()[0] = 'K';
    FakeParts parts;
    host::Frontend frontend(parts, host::WINDOW_KEYS);
    frontend.input.key(pc, A, true);  // a key of the run does not end the wait
    platform::Modifiers ctrl;
    ctrl.ctrl = true;
    parts.on_poll = [&](platform::Pc& p) {
        if (parts.polls == 10) frontend.input.key(p, F5, true, ctrl);  // a host key neither
        if (parts.polls == 60) frontend.input.key(p, ESC, true);
    };
    frontend.wait_at_end(pc);
    EXPECT_EQ(60, parts.polls);
    EXPECT_EQ(59 * (Nanoseconds(1s) / 70), parts.slept);  // the text modes' frames
    EXPECT_GE(parts.shown, 2);  // the cursor blinks on the monitor's own frames
    EXPECT_EQ(A.make, pc.read_scan_port());
}

}  // namespace
