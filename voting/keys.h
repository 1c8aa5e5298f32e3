// The BIOS character codes that the vote form acts on (its keys' scan codes are in
// platform/scan_codes.h).
#pragma once

#include <cstdint>

#include "platform/scan_codes.h"

namespace voting {

constexpr uint8_t CHAR_ESC = 0x1B;
constexpr uint8_t CHAR_ENTER = 0x0D;
constexpr uint8_t CHAR_BACKSPACE = 0x08;

}  // namespace voting
