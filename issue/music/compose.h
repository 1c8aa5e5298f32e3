// The composer's pen: note names, step strings for drum lanes and note lines, chords and the
// pattern cells they turn into.
#pragma once

#include <map>
#include <string_view>

#include "music/module.h"

namespace issue::songs::compose {

// Note numbers 0..35 stand for the player's notes C-1 .. B-3.
int note_number(std::string_view name);  // "C-2", "F#1"; throws std::invalid_argument
uint16_t period_of(int note);            // the finetune-0 period, the note clamped to 0..35

// A drum lane: one character per row, repeated until the end of the pattern, spaces skipped.
// Each character found in `hits` puts that cell on the row; '.' and unknown ones leave it.
void lane(music::Pattern& p, int channel, std::string_view steps,
          const std::map<char, music::Cell>& hits, int first_row = 0,
          int last_row = music::ROWS_PER_PATTERN);

// A note line: whitespace-separated tokens, one per row from first_row on:
//   "."        nothing
//   "C-2"      the note with `sample`
//   "C-2:4a3"  the note with effect 4, parameter A3h (hexadecimal)
//   ":a04"     only the effect
//   "^3"       note cut after 3 ticks (EC3)
// Returns the row after the last token.
int line(music::Pattern& p, int channel, int sample, std::string_view tokens, int first_row = 0);

// Sets the effect of a cell, keeping its note and sample.
void effect(music::Pattern& p, int row, int channel, uint8_t effect, uint8_t param);

// A note cell.
music::Cell hit(int sample, int note, uint8_t effect = 0, uint8_t param = 0);

// A chord: root note number and the intervals of its other notes, in semitones.
struct Chord {
    int root;
    bool minor;
    int third() const { return minor ? 3 : 4; }
    uint8_t arpeggio() const { return minor ? 0x37 : 0x47; }  // the parameter of effect 0
};

}  // namespace issue::songs::compose
