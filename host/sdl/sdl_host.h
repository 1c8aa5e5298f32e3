// The window host: a real window, keyboard, mouse and audio device through SDL2.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace host {

// Opens the window. Without a display, returns nullptr and says why in error. Without sound
// no audio device is opened: the emulated time moves with the frames.
std::unique_ptr<platform::Host> make_sdl_host(const std::string& program_name, std::string& error,
                                              bool sound = true);

}  // namespace host
