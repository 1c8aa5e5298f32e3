#include "host/key_layout.h"

namespace host {

namespace {

// The keypad keeps its keys: Num Lock decides there whether a key is a digit or a cursor key.
bool on_keypad(platform::KeyCode key) {
    if (key.extended) return key.make == 0x35 || key.make == 0x1C;  // keypad / and Enter
    return key.make == 0x37 || (key.make >= 0x47 && key.make <= 0x53);
}

}  // namespace

platform::KeyCode key_by_layout(platform::KeyCode position, char32_t character, bool shifted) {
    if (character <= U' ' || character > U'~' || on_keypad(position)) return position;
    const auto c = static_cast<char>(character);
    const std::optional<platform::TypedKey> typed = platform::key_for_character(c);
    if (!typed) return position;
    // A letter is its key in either case (Shift or Caps Lock); another character only where the
    // PC's key gives it with the Shift the user holds.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || typed->shift == shifted ? typed->key : position;
}

platform::KeyCode LayoutKeys::press(platform::KeyCode position, char32_t character, bool shifted) {
    const platform::KeyCode key = key_by_layout(position, character, shifted);
    pressed_[index(position)] = key;
    return key;
}

platform::KeyCode LayoutKeys::release(platform::KeyCode position) {
    platform::KeyCode& held = pressed_[index(position)];
    const platform::KeyCode key = held.make != 0 ? held : position;
    held = {};
    return key;
}

}  // namespace host
