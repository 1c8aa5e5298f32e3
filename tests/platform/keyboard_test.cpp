#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/keyboard.h"
#include "tests/support/test_pc.h"

using test_support::TestPc;

namespace {

constexpr platform::KeyCode SHIFT{0x2A, false}, CTRL{0x1D, false}, ALT{0x38, false};
constexpr platform::KeyCode NUM_LOCK{0x45, false}, CAPS_LOCK{0x3A, false};

struct Held {
    std::vector<platform::KeyCode> keys;
};

// The keys that function 00h gives after the modifiers are pressed, the keys tapped, and the
// modifiers let go again.
std::vector<platform::KeyPress> keys_read(const Held& held, std::vector<platform::KeyCode> taps) {
    TestPc t;
    for (platform::KeyCode m : held.keys) platform::send_key(*t.pc, m, true);
    for (platform::KeyCode k : taps) test_support::tap_key(*t.pc, k.make, k.extended);
    for (platform::KeyCode m : held.keys) platform::send_key(*t.pc, m, false);
    std::vector<platform::KeyPress> out;
    while (t.pc->key_buffer_size() > 0) out.push_back(t.pc->read_key());
    return out;
}

}  // namespace

TEST(Keyboard, FunctionZeroCodesWithShiftCtrlAndAlt) {
    struct Case {
        const char* name;
        Held held;
        platform::KeyCode key;
        std::optional<uint16_t> code;  // scan in the high byte, character in the low byte
    } cases[] = {
        {"ctrl 2 is NUL", {{CTRL}}, {0x03, false}, 0x0300},
        {"ctrl 6", {{CTRL}}, {0x07, false}, 0x071E},
        {"ctrl minus", {{CTRL}}, {0x0C, false}, 0x0C1F},
        {"ctrl [", {{CTRL}}, {0x1A, false}, 0x1A1B},
        {"ctrl ]", {{CTRL}}, {0x1B, false}, 0x1B1D},
        {"ctrl backslash", {{CTRL}}, {0x2B, false}, 0x2B1C},
        {"ctrl 1 gives nothing", {{CTRL}}, {0x02, false}, std::nullopt},
        {"alt 1", {{ALT}}, {0x02, false}, 0x7800},
        {"alt 0", {{ALT}}, {0x0B, false}, 0x8100},
        {"alt equals", {{ALT}}, {0x0D, false}, 0x8300},
        {"alt space keeps its character", {{ALT}}, {0x39, false}, 0x3920},
        {"alt q", {{ALT}}, {0x10, false}, 0x1000},
        {"alt esc: enhanced only", {{ALT}}, {0x01, false}, std::nullopt},
        {"alt backspace: enhanced only", {{ALT}}, {0x0E, false}, std::nullopt},
        {"alt enter: enhanced only", {{ALT}}, {0x1C, false}, std::nullopt},
        {"alt semicolon: enhanced only", {{ALT}}, {0x27, false}, std::nullopt},
        {"alt keypad star: enhanced only", {{ALT}}, {0x37, false}, std::nullopt},
        {"ctrl grey left", {{CTRL}}, {0x4B, true}, 0x7300},
        {"ctrl grey right", {{CTRL}}, {0x4D, true}, 0x7400},
        {"ctrl grey home", {{CTRL}}, {0x47, true}, 0x7700},
        {"ctrl grey end", {{CTRL}}, {0x4F, true}, 0x7500},
        {"ctrl grey page up", {{CTRL}}, {0x49, true}, 0x8400},
        {"ctrl grey page down", {{CTRL}}, {0x51, true}, 0x7600},
        {"ctrl grey up: enhanced only", {{CTRL}}, {0x48, true}, std::nullopt},
        {"ctrl grey delete: enhanced only", {{CTRL}}, {0x53, true}, std::nullopt},
        {"ctrl keypad left", {{CTRL}}, {0x4B, false}, 0x7300},
        {"alt grey up: enhanced only", {{ALT}}, {0x48, true}, std::nullopt},
        {"shift grey up stays an arrow", {{SHIFT}}, {0x48, true}, 0x4800},
        {"shift keypad up is the digit", {{SHIFT}}, {0x48, false}, 0x4838},
        {"shift keypad 5", {{SHIFT}}, {0x4C, false}, 0x4C35},
        {"shift keypad delete is the point", {{SHIFT}}, {0x53, false}, 0x532E},
        {"ctrl keypad enter", {{CTRL}}, {0x1C, true}, 0x1C0A},
        {"alt keypad enter: enhanced only", {{ALT}}, {0x1C, true}, std::nullopt},
        {"ctrl keypad slash: enhanced only", {{CTRL}}, {0x35, true}, std::nullopt},
        {"alt f1", {{ALT}}, {0x3B, false}, 0x6800},
        {"ctrl f10", {{CTRL}}, {0x44, false}, 0x6700},
        {"shift tab", {{SHIFT}}, {0x0F, false}, 0x0F00},
        {"ctrl backspace", {{CTRL}}, {0x0E, false}, 0x0E7F},
    };
    for (const Case& c : cases) {
        const auto keys = keys_read(c.held, {c.key});
        if (!c.code) {
            EXPECT_TRUE(keys.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(1u, keys.size()) << c.name;
        EXPECT_EQ(*c.code >> 8, keys[0].scan) << c.name;
        EXPECT_EQ(*c.code & 0xFF, keys[0].character) << c.name;
    }
}

TEST(Keyboard, NumLockTurnsTheKeypadIntoDigits) {
    // Pressed once, Num Lock stays on: the keypad gives digits, Shift gives the arrows back;
    // the grey arrows stay arrows.
    TestPc t;
    test_support::tap_key(*t.pc, NUM_LOCK.make);
    test_support::tap_key(*t.pc, 0x48);
    platform::send_key(*t.pc, SHIFT, true);
    test_support::tap_key(*t.pc, 0x48);
    platform::send_key(*t.pc, SHIFT, false);
    test_support::tap_key(*t.pc, 0x48, true);
    test_support::tap_key(*t.pc, NUM_LOCK.make);
    test_support::tap_key(*t.pc, 0x48);
    const uint16_t want[] = {0x4838, 0x4800, 0x4800, 0x4800};
    ASSERT_EQ(4u, t.pc->key_buffer_size());
    for (uint16_t w : want) {
        const platform::KeyPress k = t.pc->read_key();
        EXPECT_EQ(w >> 8, k.scan);
        EXPECT_EQ(w & 0xFF, k.character);
    }
}

TEST(Keyboard, ALockKeyHeldDownTogglesOnce) {
    // The keyboard repeats the make code of a held key; Caps Lock changes only on the first.
    TestPc t;
    t.pc->key_event(CAPS_LOCK.make);
    t.pc->key_event(CAPS_LOCK.make);
    t.pc->key_event(CAPS_LOCK.make | 0x80);
    test_support::tap_key(*t.pc, 0x1E);
    ASSERT_EQ(1u, t.pc->key_buffer_size());
    EXPECT_EQ('A', t.pc->read_key().character);
}

TEST(Keyboard, AltAndKeypadDigitsTypeACharacterByItsCode) {
    // Alt held, 1 3 0 on the keypad, Alt let go: character 130 (an e with acute), scan code 0.
    const auto keys = keys_read({{ALT}}, {{0x4F, false}, {0x51, false}, {0x52, false}});
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ(0, keys[0].scan);
    EXPECT_EQ(130, keys[0].character);
    // The code counts modulo 256, a code of 0 types nothing, and any other key starts the
    // count again: the grey keys are no digits.
    const std::vector<std::vector<platform::KeyCode>> taps = {
        {{0x50, false}, {0x4C, false}, {0x47, false}},
        {{0x50, false}, {0x4C, false}, {0x4D, false}},
        {{0x4D, false}, {0x4F, true}, {0x4C, false}},
    };
    const uint8_t want[] = {1, 0, 5};
    for (size_t i = 0; i < taps.size(); ++i) {
        const auto k = keys_read({{ALT}}, taps[i]);
        ASSERT_EQ(want[i] ? 1u : 0u, k.size()) << i;
        if (want[i]) {
            EXPECT_EQ(want[i], k[0].character) << i;
        }
    }
    // The keyboard repeats the make code of a held Alt: the count goes on.
    TestPc t;
    t.pc->key_event(ALT.make);
    test_support::tap_key(*t.pc, 0x4B);
    t.pc->key_event(ALT.make);
    test_support::tap_key(*t.pc, 0x4C);
    t.pc->key_event(ALT.make | 0x80);
    ASSERT_EQ(1u, t.pc->key_buffer_size());
    EXPECT_EQ(45, t.pc->read_key().character);
}
