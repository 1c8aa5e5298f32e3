// The intro screen, shown in 80x50 text mode at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace shell {

// 80x50 cells of character and attribute, as text memory holds them.
using TextScreen = std::array<uint8_t, platform::TEXT_MEMORY_BYTES>;

// The intro screen, built from its text art on the first call. Throws std::invalid_argument
// (see text_screen_from_art) when the art is broken.
const TextScreen& intro_text_screen();

// An 80x50 text screen from text art: one line per row in code page 437 characters (UTF-8),
// "{N}" setting the foreground colour 0..15 on black. Throws std::invalid_argument naming the
// line when the art does not fit or uses a character the code page lacks.
TextScreen text_screen_from_art(std::string_view art);

}  // namespace shell
