// The demo issue's seven songs, composed by code: samples synthesised, patterns written from
// chord progressions, bass lines, drum grooves, melodies and arpeggios.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/module.h"

namespace issue::songs {

struct ComposedSong {
    music::Module module;
    int bpm;                   // beats per minute of the song's main part
    std::string key;           // "C major"
    std::vector<int> effects;  // the effect codes (music::effect_code) its patterns use
};

// Song 0..6 (the keys F1..F7).
ComposedSong compose_song(int index);

// The whole song file ("kor004.dat"): the seven 8-channel modules at their song-table offsets,
// the room between the end of one and the start of the next filled with zeros.
std::vector<uint8_t> compose_song_file();

}  // namespace issue::songs
