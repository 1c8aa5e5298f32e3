// All state of one run of the magazine, created at its start.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "display/display.h"
#include "display/screen_cache.h"
#include "music/music.h"
#include "platform/pc.h"
#include "reader/reader_state.h"
#include "shell/intro_screen.h"
#include "shell/menu_layout.h"
#include "shell/screens.h"
#include "voting/vote_form.h"

namespace shell {

struct MenuState {
    uint8_t highlight_colour = FIRST_ITEM_COLOUR;
    uint8_t next_colour = 0;
    uint16_t item_index = 0;
    uint16_t saved_mouse_x = 0;
    uint16_t saved_mouse_y = 0;
};

struct Magazine {
    explicit Magazine(platform::Pc& pc_);
    platform::Pc& pc;
    display::Display display;
    display::EmsCache cache;
    MenuState menu;
    TextScreen intro_screen;  // IntroScreen; later receives the end screen
    reader::ReaderData reader;
    uint16_t first_page = 0;  // where the reader opens next (a link's page), then 0 again
    voting::VoteForm vote;
    music::Music music;
    // The song that plays, by its offset in the song file, and while the host follows the
    // issue's files a digest of its bytes there (a new song file restarts it only when they
    // changed).
    uint32_t song_offset = 0;
    uint64_t song_digest = 0;
};

// The whole program: start-up, then the screens until the program exits. Returns the exit code.
int run_magazine(platform::Pc& pc);

}  // namespace shell
