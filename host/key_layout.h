// Typing as the user's keyboard shows it. A key that gives a letter, a digit or a punctuation
// mark on the user's layout is the PC key that gives that character on the PC's US layout, with
// the same Shift; so under a German layout the key marked Z types Z, and a vote file named zyx
// is zyx.vts. The other keys keep their positions: those that give no character (arrows, F keys,
// Esc, Enter, Backspace, PgUp, PgDn, Home, End, Shift, ...), the keypad, and a key whose
// character the US layout lacks or gives only with the other Shift.
#pragma once

#include <array>

#include "platform/keyboard.h"

namespace host {

// The PC key for the host's key at position (the set-1 code of that place on a US keyboard)
// that gives character on the user's layout (0: none); shifted: Shift is held for it.
platform::KeyCode key_by_layout(platform::KeyCode position, char32_t character, bool shifted);

// The PC keys held, by the positions that pressed them: a key goes up as the PC key it put down,
// also when Shift or the layout changed what it gives in between.
class LayoutKeys {
public:
    platform::KeyCode press(platform::KeyCode position, char32_t character, bool shifted);
    platform::KeyCode release(platform::KeyCode position);

private:
    static size_t index(platform::KeyCode position) {
        return (position.make & 0x7F) | (position.extended ? 0x80 : 0);
    }
    std::array<platform::KeyCode, 256> pressed_{};  // make 0: none remembered
};

}  // namespace host
