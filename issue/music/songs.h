// The demo issue's seven songs, composed by code: samples synthesised, patterns written from
// chord progressions, bass lines, drum grooves, melodies and arpeggios.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "music/module.h"

namespace issue::songs {

// Effect codes as the songs list them: the effect number 0..15 (0 only for an arpeggio with
// a non-zero parameter), and E0h + y for the sub-effects of effect 0Eh.
constexpr int effect_code(uint8_t effect, uint8_t param) {
    return effect == 0x0E ? 0xE0 | (param >> 4) : effect;
}

struct ComposedSong {
    music::Module module;
    int bpm;                   // beats per minute of the song's main part
    std::string key;           // "C major"
    std::vector<int> effects;  // the effect codes this song uses in its patterns
};

// Song 0..6 (the keys F1..F7).
ComposedSong compose_song(int index);

// The whole song file ("kor004.dat"): the seven 8-channel modules at their song-table offsets,
// the room between the end of one and the start of the next filled with zeros.
std::vector<uint8_t> compose_song_file();

}  // namespace issue::songs
