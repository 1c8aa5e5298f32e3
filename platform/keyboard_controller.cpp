#include "platform/keyboard_controller.h"

#include "platform/keyboard.h"

namespace platform {

void KeyboardController::push(KeyPress key) {
    if (count_ >= 15) return;  // the buffer is full: the BIOS beeps and drops the key
    ring_[(head_ + count_) % ring_.size()] = key;
    ++count_;
}

KeyPress KeyboardController::take_key() {
    const KeyPress k = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return k;
}

void KeyboardController::key_event(uint8_t code) {
    port60_ = code;
    if (code == 0xE0) {
        extended_prefix_ = true;
        return;
    }
    const bool extended = extended_prefix_;
    extended_prefix_ = false;
    const bool release = code & 0x80;
    const uint8_t make = code & 0x7F;
    switch (make) {
        case 0x2A:
            if (!extended) shift_l_ = !release;
            return;
        case 0x36: shift_r_ = !release; return;
        case 0x1D: ctrl_ = !release; return;
        case 0x38:
            alt_ = !release;
            // Letting go of Alt types the character whose code was keyed in on the keypad;
            // the keyboard's repeats of a held Alt leave the count alone.
            if (!release) return;
            if (alt_input_ != 0) push({0, alt_input_});
            alt_input_ = 0;
            return;
        case 0x3A:
            if (!release && !caps_held_) caps_ = !caps_;
            caps_held_ = !release;
            return;
        case 0x45:
            if (!release && !num_held_) num_ = !num_;
            num_held_ = !release;
            return;
        default: break;
    }
    if (release) return;
    if (alt_ && !ctrl_ && is_keypad_digit(make, extended)) {
        alt_input_ = static_cast<uint8_t>(alt_input_ * 10 + keypad_digit(make));
        return;
    }
    alt_input_ = 0;
    const Modifiers m{shift_l_ || shift_r_, ctrl_, alt_, caps_, num_};
    if (auto key = bios_key(make, extended, m)) push(*key);
}

}  // namespace platform
