// The screen's targets on the PC: a tap hits the first target published under it and waits
// there for the program, a new screen's targets drop the taps meant for the old one, and a
// waiting BIOS read ends on a tap as on a key.
#include <gtest/gtest.h>

#include "tests/support/test_pc.h"

using platform::Target;
using platform::TargetRole;
using test_support::TestPc;

namespace {

// The numbers are left, top, right and bottom; right and bottom lie just outside, so this one
// takes x 0..99 and y 0..49.
constexpr Target WIDE = {0, 0, 100, 50, TargetRole::text, 1};
constexpr Target INSIDE = {10, 10, 20, 20, TargetRole::open, 2};  // also inside WIDE
constexpr Target OTHER = {200, 0, 300, 50, TargetRole::next, 3};

TEST(Targets, ATapHitsTheFirstTargetUnderItAndWaitsForTheProgram) {
    TestPc t;
    platform::Pc& pc = *t.pc;
    EXPECT_FALSE(pc.tap(10, 10)) << "nothing published";
    // The order decides where targets overlap: WIDE comes before INSIDE, so a tap at 15,15 gives
    // number 1, not 2.
    const Target targets[] = {WIDE, INSIDE, OTHER};
    pc.publish_targets(targets);
    EXPECT_EQ(pc.targets().size(), 3u);
    struct Case {
        uint16_t x, y;
        std::optional<uint16_t> number;
    };
    const Case cases[] = {
        {0, 0, 1},
        {99, 49, 1},
        {15, 15, 1},
        {100, 0, std::nullopt},
        {0, 50, std::nullopt},
        {250, 10, 3},
        {300, 10, std::nullopt},
        {199, 49, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc.tap(c.x, c.y), c.number.has_value()) << c.x << "," << c.y;
        // Taking the tap in each round also empties the queue, so a tap left by one case cannot
        // pass for the next one's.
        const auto tap = pc.take_tap();
        ASSERT_EQ(tap.has_value(), c.number.has_value()) << c.x << "," << c.y;
        if (!tap) continue;
        EXPECT_EQ(tap->target.number, *c.number);
        EXPECT_EQ(tap->x, c.x);
        EXPECT_EQ(tap->y, c.y);
    }
}

TEST(Targets, TapsComeInOrderUpToALimitAndANewScreenDropsThem) {
    TestPc t;
    platform::Pc& pc = *t.pc;
    pc.publish_targets({&OTHER, 1});
    // A tap on a target reports true even when the queue is full; the last three are dropped.
    for (size_t i = 0; i < platform::Targets::MAX_TAPS + 3; ++i)
        EXPECT_TRUE(pc.tap(static_cast<uint16_t>(200 + i), 0));
    // The oldest taps are the ones kept, which the rising x shows: 200, 201 and so on.
    for (size_t i = 0; i < platform::Targets::MAX_TAPS; ++i) EXPECT_EQ(pc.take_tap()->x, 200 + i);
    EXPECT_FALSE(pc.take_tap());

    pc.tap(250, 0);
    // Publishing alone drops the waiting tap, before the program has asked for it.
    pc.publish_targets({&WIDE, 1});
    EXPECT_FALSE(pc.take_tap()) << "a tap on the screen before";
    pc.publish_targets({});
    EXPECT_FALSE(pc.tap(0, 0));
    EXPECT_TRUE(pc.targets().empty());
}

TEST(Targets, AWaitingReadEndsOnATapAndTakesAKeyFirst) {
    TestPc t;
    platform::Pc& pc = *t.pc;
    pc.publish_targets({&WIDE, 1});
    // The tap has to come from inside the wait, since the read does not return until there is a
    // key or a tap. The host's retrace hook gives it in the fifth frame.
    t.host.on_retrace = [&](platform::Pc& p) {
        if (t.host.retraces == 5) p.tap(1, 2);
    };
    platform::Pc::KeyOrTap in = pc.read_key_or_tap();
    ASSERT_TRUE(in.tap);
    EXPECT_FALSE(in.key);
    EXPECT_EQ(in.tap->y, 2);
    EXPECT_EQ(t.host.retraces, 5u) << "the monitor's frames went on while it waited";

    t.host.on_retrace = nullptr;
    // The tap is made before the key, yet the read gives the key first; the tap is not lost but
    // stays for the next read.
    pc.tap(3, 4);
    test_support::tap_key(pc, 0x1E);  // a
    in = pc.read_key_or_tap();
    ASSERT_TRUE(in.key);
    EXPECT_EQ(in.key->character, 'a');
    in = pc.read_key_or_tap();
    ASSERT_TRUE(in.tap);
    EXPECT_EQ(in.tap->x, 3);
}

}  // namespace
