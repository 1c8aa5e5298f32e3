// The module loader and the playback engine.
#pragma once

#include <cstdint>
#include <span>

#include "music/music.h"

namespace music {

void load_song(Music& m, const char* file_name, uint32_t offset);
// The same from the module's bytes in memory, with no file.
void load_song(Music& m, std::span<const uint8_t> module);
void free_song(Music& m);
void start_playback(Music& m);
void stop_playback(Music& m);
void rewind_song(Music& m);
void music_interrupt(void* music);  // the timer interrupt handler; context is a Music
void update_voices(Music& m);

// The song keys of the menu: stop, free, init the card, load the song at offset, start.
void switch_song(Music& m, uint32_t offset);

}  // namespace music
