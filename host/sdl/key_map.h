// The window's keys as the PC's keyboard sends them: SDL's scan codes (USB usage ids) to set-1
// make codes of a US keyboard.
#pragma once

#include <SDL_scancode.h>

#include "platform/keyboard.h"

namespace host {

// The make code of a key and whether it sends E0h first; make 0 for a key the PC has not.
platform::KeyCode set1_code(SDL_Scancode scancode);

}  // namespace host
