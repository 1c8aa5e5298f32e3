// The scan codes of the keys the programs and the hosts name: a key's set-1 make code, which the
// keyboard port shows while it is down, is also the BIOS scan code interrupt 16h gives for it
// (the cursor keys' codes come after an E0h prefix from the grey keys, and are the keypad's).
#pragma once

#include <cstdint>

namespace platform {

constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_CTRL = 0x1D;
constexpr uint8_t SCAN_SHIFT = 0x2A;  // the left one
constexpr uint8_t SCAN_ALT = 0x38;
constexpr uint8_t SCAN_F1 = 0x3B;  // F1..F10 are 3Bh..44h in order
constexpr uint8_t SCAN_F5 = 0x3F;
constexpr uint8_t SCAN_F6 = 0x40;
constexpr uint8_t SCAN_F9 = 0x43;
constexpr uint8_t SCAN_F10 = 0x44;
constexpr uint8_t SCAN_F11 = 0x57;
constexpr uint8_t SCAN_F12 = 0x58;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PAGE_UP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PAGE_DOWN = 0x51;

}  // namespace platform
