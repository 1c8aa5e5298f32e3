// The window host: a real window, keyboard, mouse and audio device through SDL2.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace host {

// Opens the window. Without a display, returns nullptr and says why in error.
std::unique_ptr<platform::Host> make_sdl_host(const std::string& program_name, std::string& error);

}  // namespace host
