// The BIOS key codes that the vote form acts on.
#pragma once

#include <cstdint>

namespace voting {

constexpr uint8_t CHAR_ESC = 0x1B;
constexpr uint8_t CHAR_ENTER = 0x0D;
constexpr uint8_t CHAR_BACKSPACE = 0x08;

constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PAGE_UP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PAGE_DOWN = 0x51;

}  // namespace voting
