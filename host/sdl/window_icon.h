// The window's name and picture on the desktop: the application id of the program's desktop
// entry and the project's icon, so that the dock and the task switcher show them.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

// org.korvane.PROGRAM: the magazine's is the id of its desktop entry, org.korvane.magazine.
std::string application_id(const std::string& program_name);

// Asks SDL for the application id as the X window class and the Wayland app id. Before the
// video subsystem starts, which reads them; a user's own SDL_VIDEO_*_WMCLASS stays.
void use_application_id(const std::string& program_name);

// The 64x64 icon of the icon theme the program was built with (icons/ in its build folder) or
// installed with (share/icons/hicolor/ beside its bin/); none when neither holds it.
void set_window_icon(SDL_Window* window);

}  // namespace host
