// The intro screen, shown in 80x50 text mode at start-up.
#pragma once

#include "shell/magazine.h"

namespace shell {

extern const TextScreen INTRO_SCREEN;

}  // namespace shell
