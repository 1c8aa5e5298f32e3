// Typing follows the user's keyboard layout: a key's character picks the PC key that gives it on
// the PC's US layout; keys without a character, the keypad, and characters the US layout lacks
// or gives only with the other Shift keep their positions.
#include <gtest/gtest.h>

#include "host/key_layout.h"

namespace {

using platform::KeyCode;

// Positions of a US keyboard (set-1 make codes).
constexpr KeyCode Y{0x15, false}, Z{0x2C, false}, A{0x1E, false}, Q{0x10, false}, W{0x11, false},
    M{0x32, false}, COMMA{0x33, false}, SEMICOLON{0x27, false}, QUOTE{0x28, false},
    BACKSLASH{0x2B, false}, SLASH{0x35, false}, MINUS{0x0C, false}, DIGIT1{0x02, false},
    DIGIT2{0x03, false}, DIGIT7{0x08, false}, ENTER{0x1C, false}, ESC{0x01, false},
    BACKSPACE{0x0E, false}, UP{0x48, true}, PAGE_UP{0x49, true}, F1{0x3B, false},
    KEYPAD1{0x4F, false}, KEYPAD_DIVIDE{0x35, true}, INTL{0x56, false};

TEST(KeyLayout, AKeyIsThePcKeyThatGivesItsCharacter) {
    const struct {
        const char* layout;
        KeyCode position;
        char32_t character;
        bool shifted;
        KeyCode expected;
    } cases[] = {
        {"German: the key marked Z", Y, U'z', false, Z},
        {"German: the key marked Y", Z, U'y', false, Y},
        {"German: Z with Shift", Y, U'Z', true, Z},
        {"German: Z with Caps Lock", Y, U'Z', false, Z},
        {"German: minus beside the full stop", SLASH, U'-', false, MINUS},
        {"German: a quote mark is Shift+2", DIGIT2, U'"', true, QUOTE},
        {"German: the umlaut the PC lacks", QUOTE, U'ä', false, QUOTE},
        {"German: # needs Shift on the PC", BACKSLASH, U'#', false, BACKSLASH},
        {"German: / of Shift+7 is unshifted on the PC", DIGIT7, U'/', true, DIGIT7},
        {"German: < > beside the left Shift", INTL, U'<', false, INTL},
        {"French: the key marked A", Q, U'a', false, A},
        {"French: the key marked Z", W, U'z', false, Z},
        {"French: M beside L", SEMICOLON, U'm', false, M},
        {"French: comma where US has M", M, U',', false, COMMA},
        {"French: & on the key of 1", DIGIT1, U'&', false, DIGIT1},
        {"US: the digit 1", DIGIT1, U'1', false, DIGIT1},
        {"US: ! is Shift+1", DIGIT1, U'!', true, DIGIT1},
        {"Enter", ENTER, U'\r', false, ENTER},
        {"Esc", ESC, U'\x1b', false, ESC},
        {"Backspace", BACKSPACE, U'\b', false, BACKSPACE},
        {"an arrow", UP, 0, false, UP},
        {"PgUp", PAGE_UP, 0, false, PAGE_UP},
        {"F1", F1, 0, false, F1},
        {"the keypad's 1 with Num Lock", KEYPAD1, U'1', false, KEYPAD1},
        {"the keypad's /", KEYPAD_DIVIDE, U'/', false, KEYPAD_DIVIDE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, host::key_by_layout(c.position, c.character, c.shifted)) << c.layout;
}

// A key goes up as the PC key it put down, whatever it gives by then; a release of a key never
// seen going down is its position.
TEST(KeyLayout, AKeyGoesUpAsTheKeyItPutDown) {
    host::LayoutKeys keys;
    EXPECT_EQ(Z, keys.press(Y, U'z', false));
    EXPECT_EQ(QUOTE, keys.press(DIGIT2, U'"', true));
    EXPECT_EQ(Z, keys.release(Y));
    EXPECT_EQ(QUOTE, keys.release(DIGIT2));  // after Shift went up, it would give 2
    EXPECT_EQ(DIGIT2, keys.release(DIGIT2));
    EXPECT_EQ(UP, keys.release(UP));
    // The grey / (E0h) and the main one are two keys.
    EXPECT_EQ(MINUS, keys.press(SLASH, U'-', false));
    EXPECT_EQ(KEYPAD_DIVIDE, keys.press(KEYPAD_DIVIDE, U'/', false));
    EXPECT_EQ(MINUS, keys.release(SLASH));
    EXPECT_EQ(KEYPAD_DIVIDE, keys.release(KEYPAD_DIVIDE));
}

}  // namespace
