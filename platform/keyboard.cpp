#include "platform/keyboard.h"

#include <cctype>
#include <cstring>

namespace platform {

namespace {

// Characters of the main block by make code 00h..39h: unshifted and shifted.
constexpr const char* NORMAL =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
constexpr const char* SHIFTED =
    "\0\x1b"
    "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
constexpr int MAIN_KEYS = 0x3A;

bool is_letter(uint8_t make) {
    return (make >= 0x10 && make <= 0x19) || (make >= 0x1E && make <= 0x26) ||
           (make >= 0x2C && make <= 0x32);
}

// The keypad by make code 47h..53h (Home, Up, PgUp, -, Left, 5, Right, +, End, Down, PgDn,
// Ins, Del): the character it types as a digit key (Num Lock, or Shift), and its scan code
// with Ctrl (0: only the enhanced function 10h reports it).
constexpr char KEYPAD_DIGITS[] = "789-456+1230.";
constexpr uint8_t KEYPAD_CTRL[] = {0x77, 0, 0x84, 0, 0x73, 0, 0x74, 0, 0x75, 0, 0x76, 0, 0};

bool is_keypad(uint8_t make) { return make >= 0x47 && make <= 0x53; }

// The main block with Ctrl: the control characters of the letters and of a few other keys.
std::optional<KeyPress> ctrl_key(uint8_t make) {
    if (is_letter(make)) return KeyPress{make, static_cast<uint8_t>(NORMAL[make] - 'a' + 1)};
    switch (make) {
        case 0x01: return KeyPress{make, 0x1B};  // Esc
        case 0x03: return KeyPress{make, 0x00};  // 2: NUL
        case 0x07: return KeyPress{make, 0x1E};  // 6
        case 0x0C: return KeyPress{make, 0x1F};  // -
        case 0x0E: return KeyPress{make, 0x7F};  // Backspace
        case 0x1A: return KeyPress{make, 0x1B};  // [
        case 0x1B: return KeyPress{make, 0x1D};  // ]
        case 0x1C: return KeyPress{make, 0x0A};  // Enter
        case 0x2B: return KeyPress{make, 0x1C};  // backslash
        case 0x39: return KeyPress{make, ' '};
        default: return std::nullopt;
    }
}

// The main block with Alt: the letters, the digit row (scan codes 78h..83h) and the space;
// the other keys only the enhanced function 10h reports.
std::optional<KeyPress> alt_key(uint8_t make) {
    if (is_letter(make)) return KeyPress{make, 0};
    if (make >= 0x02 && make <= 0x0D) return KeyPress{static_cast<uint8_t>(make + 0x76), 0};
    if (make == 0x39) return KeyPress{make, ' '};
    return std::nullopt;
}

}  // namespace

bool is_keypad_digit(uint8_t make, bool extended) {
    if (extended || !is_keypad(make)) return false;
    return std::isdigit(static_cast<unsigned char>(KEYPAD_DIGITS[make - 0x47])) != 0;
}

uint8_t keypad_digit(uint8_t make) {
    return static_cast<uint8_t>(KEYPAD_DIGITS[make - 0x47] - '0');
}

std::optional<KeyPress> bios_key(uint8_t make, bool extended, Modifiers m) {
    // Function keys F1..F10.
    if (make >= 0x3B && make <= 0x44) {
        uint8_t n = make - 0x3B;
        if (m.alt) return KeyPress{static_cast<uint8_t>(0x68 + n), 0};
        if (m.ctrl) return KeyPress{static_cast<uint8_t>(0x5E + n), 0};
        if (m.shift) return KeyPress{static_cast<uint8_t>(0x54 + n), 0};
        return KeyPress{make, 0};
    }
    if (make == 0x57 || make == 0x58) return std::nullopt;  // F11, F12: not for function 00h
    if (is_keypad(make)) {
        const uint8_t ctrl = KEYPAD_CTRL[make - 0x47];
        const char digit = KEYPAD_DIGITS[make - 0x47];
        if (make == 0x4A || make == 0x4E) {  // keypad - and +
            if (m.alt || m.ctrl) return std::nullopt;
            return KeyPress{make, static_cast<uint8_t>(digit)};
        }
        // The grey keys are never digits and have no Alt codes for function 00h.
        if (m.alt) return std::nullopt;
        if (m.ctrl) return ctrl ? std::optional<KeyPress>(KeyPress{ctrl, 0}) : std::nullopt;
        if (!extended && m.shift != m.num) return KeyPress{make, static_cast<uint8_t>(digit)};
        if (make == 0x4C) return std::nullopt;  // keypad 5 as a cursor key
        return KeyPress{make, 0};
    }
    if (extended) {
        if (m.alt) return std::nullopt;
        switch (make) {
            case 0x1C:  // keypad Enter
                return KeyPress{0x1C, static_cast<uint8_t>(m.ctrl ? 0x0A : 0x0D)};
            case 0x35: return m.ctrl ? std::nullopt : std::optional<KeyPress>(KeyPress{0x35, '/'});
            default: return std::nullopt;
        }
    }
    if (make >= MAIN_KEYS || make == 0) return std::nullopt;
    if (make == 0x1D || make == 0x2A || make == 0x36 || make == 0x38) return std::nullopt;
    if (m.alt) return alt_key(make);
    if (m.ctrl) return ctrl_key(make);
    const char normal = NORMAL[make], shifted = SHIFTED[make];
    bool upper = m.shift;
    if (is_letter(make) && m.caps) upper = !upper;
    char ch = is_letter(make) ? (upper ? shifted : normal) : (m.shift ? shifted : normal);
    if (make == 0x0F && m.shift) return KeyPress{0x0F, 0};  // Shift+Tab
    return KeyPress{make, static_cast<uint8_t>(ch)};
}

std::optional<KeyCode> key_by_name(const std::string& name) {
    struct Named {
        const char* name;
        KeyCode key;
    };
    static const Named named[] = {
        {"esc", {0x01, false}},       {"space", {0x39, false}}, {"enter", {0x1C, false}},
        {"backspace", {0x0E, false}}, {"tab", {0x0F, false}},   {"up", {0x48, true}},
        {"down", {0x50, true}},       {"left", {0x4B, true}},   {"right", {0x4D, true}},
        {"home", {0x47, true}},       {"end", {0x4F, true}},    {"pgup", {0x49, true}},
        {"pgdn", {0x51, true}},       {"f11", {0x57, false}},   {"f12", {0x58, false}},
        {"shift", {0x2A, false}},     {"ctrl", {0x1D, false}},  {"alt", {0x38, false}},
    };
    for (const Named& n : named)
        if (name == n.name) return n.key;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return std::nullopt;
            n = n * 10 + (name[i] - '0');
        }
        if (n >= 1 && n <= 10) return KeyCode{static_cast<uint8_t>(0x3B + n - 1), false};
        return std::nullopt;
    }
    if (name.size() == 1) {
        char c = name[0];
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return key_for_character(c)->key;
    }
    return std::nullopt;
}

std::optional<TypedKey> key_for_character(char ch) {
    for (int make = 1; make < MAIN_KEYS; ++make) {
        if (make == 0x1D || make == 0x2A || make == 0x36 || make == 0x38) continue;
        if (NORMAL[make] == ch && ch != 0)
            return TypedKey{{static_cast<uint8_t>(make), false}, false};
        if (SHIFTED[make] == ch && ch != 0)
            return TypedKey{{static_cast<uint8_t>(make), false}, true};
    }
    return std::nullopt;
}

void send_key(Pc& pc, KeyCode key, bool down) {
    if (key.extended) pc.key_event(0xE0);
    pc.key_event(static_cast<uint8_t>(key.make | (down ? 0 : 0x80)));
}

}  // namespace platform
