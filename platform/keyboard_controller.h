// The keyboard controller (port 60h) and the BIOS keyboard buffer that its codes fill: the
// shift states, the lock keys and the Alt+keypad character code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

struct KeyPress {
    uint8_t scan;       // BIOS scan code
    uint8_t character;  // character code, 0 for keys without one
};

class KeyboardController {
public:
    // A set-1 make code (or break code = make + 80h) from the keyboard.
    void key_event(uint8_t code);
    uint8_t scan_port() const { return port60_; }
    size_t buffered() const { return count_; }
    // The oldest key of the buffer; only when buffered() is not 0.
    KeyPress take_key();

private:
    void push(KeyPress key);

    std::array<KeyPress, 16> ring_{};  // 15 usable entries, as the BIOS buffer
    size_t head_ = 0, count_ = 0;
    uint8_t port60_ = 0;
    bool shift_l_ = false, shift_r_ = false, ctrl_ = false, alt_ = false, caps_ = false;
    bool num_ = false;
    bool caps_held_ = false, num_held_ = false;  // a held lock key toggles only once
    uint8_t alt_input_ = 0;                      // the code typed with Alt on the keypad
    bool extended_prefix_ = false;
};

}  // namespace platform
