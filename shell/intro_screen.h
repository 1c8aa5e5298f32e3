// The intro screen, shown in 80x50 text mode at start-up.
#pragma once

#include <string_view>

#include "shell/magazine.h"

namespace shell {

extern const TextScreen INTRO_SCREEN;

// An 80x50 text screen from text art: one line per row in code page 437 characters (UTF-8),
// "{N}" setting the foreground colour 0..15 on black. Throws std::invalid_argument naming the
// line when the art does not fit or uses a character the code page lacks.
TextScreen text_screen_from_art(std::string_view art);

}  // namespace shell
