// Start-up, the expanded-memory screen cache, the main menu and shutdown.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/magazine.h"

namespace shell {

// Start-up: the hardware checks, the intro screen, the cache, the space bar, the music.
Screen start_up(Magazine& mag);

// Fills the screen cache from the screen file; stops the program when it cannot.
void fill_screen_cache(Magazine& mag);
// Reads the screen file again into the cache filled before (a new menu picture while the host
// follows the files); a file that cannot be read leaves what it could not read as it was.
void refill_screen_cache(Magazine& mag);

// Plays the song at offset of the song file from its start; while the host follows the issue's
// files, notes the digest of its bytes.
void play_song(Magazine& mag, uint32_t offset);
// A digest of the bytes of the song at offset in the song file, up to the next song's (the
// last: to the file's end).
uint64_t song_digest(platform::Pc& pc, uint32_t offset);

Screen enter_menu(Magazine& mag);
// The reader straight on the page of a link, in the menu's graphics mode, with the link's item
// lit on the menu for when the reader is left.
Screen open_link(Magazine& mag, platform::PageLink link);
// The menu item of the article a link names, or nullopt when it names no article.
std::optional<uint16_t> linked_article(const platform::PageLink& link);
Screen show_menu(Magazine& mag);
Screen shut_down(Magazine& mag);

}  // namespace shell
