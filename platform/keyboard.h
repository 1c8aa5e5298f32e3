// The keyboard as the BIOS sees it: set-1 scan codes of a US keyboard and the key codes that
// interrupt 16h function 00h gives for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/pc.h"

namespace platform {

struct Modifiers {
    bool shift = false, ctrl = false, alt = false, caps = false, num = false;
};

// The BIOS key for a make code (extended: it came after an E0h prefix); nullopt for keys that
// function 00h does not report (F11, F12, lone modifiers, the combinations only the enhanced
// function 10h knows, such as Alt+Esc or Ctrl+Up). Alt with a keypad digit types nothing
// either: the PC counts those digits into the character code that letting go of Alt types.
std::optional<KeyPress> bios_key(uint8_t make, bool extended, Modifiers m);

// Whether a make code is a digit of the keypad (not a grey key), and that digit.
bool is_keypad_digit(uint8_t make, bool extended);
uint8_t keypad_digit(uint8_t make);

// A physical key: its make code and whether it sends the E0h prefix.
struct KeyCode {
    uint8_t make;
    bool extended;
    bool operator==(const KeyCode&) const = default;
};

// Key names of the scripts: esc, space, enter, backspace, tab, up, down, left, right, home,
// end, pgup, pgdn, f1..f12, a..z, 0..9, and shift, ctrl, alt.
std::optional<KeyCode> key_by_name(const std::string& name);

// The key (and whether shift is held) that types a character on a US keyboard.
struct TypedKey {
    KeyCode key;
    bool shift;
};
std::optional<TypedKey> key_for_character(char ch);

// Sends a whole press or release of a key to the keyboard controller, with its prefix.
void send_key(Pc& pc, KeyCode key, bool down);

}  // namespace platform
