// Code page 437, the PC's character set.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

char32_t cp437_to_unicode(uint8_t ch);
// Appends the UTF-8 form of the character.
void append_utf8(std::string& out, char32_t code);
std::string cp437_to_utf8(uint8_t ch);

}  // namespace platform
