// Start-up, the expanded-memory screen cache, the main menu and shutdown.
#pragma once

#include <cstdint>

#include "shell/magazine.h"

namespace shell {

// Start-up: the hardware checks, the intro screen, the cache, the space bar, the music.
Screen start_up(Magazine& mag);

// Fills the screen cache from the screen file; stops the program when it cannot.
void fill_screen_cache(Magazine& mag);

Screen enter_menu(Magazine& mag);
Screen show_menu(Magazine& mag);
Screen shut_down(Magazine& mag);

}  // namespace shell
