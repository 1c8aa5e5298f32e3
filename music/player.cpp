#include "music/player.h"

namespace music {

void load_song(Music&, const char*, uint32_t) {}
void free_song(Music&) {}
void start_playback(Music&) {}
void stop_playback(Music&) {}
void rewind_song(Music&) {}
void music_interrupt(void*) {}
void update_voices(Music&) {}
void switch_song(Music&, uint32_t) {}

}  // namespace music
