// A module's order of play as a tracker plays it: which rows sound, in what order,
// with pattern breaks, position jumps, pattern loops (E6x) and pattern delays (EEx) followed, so
// that the importer can write the delays and loops out for a player that has neither.
#pragma once

#include <vector>

#include "music/module.h"

namespace music {

// One row's time as the tracker plays it: the pattern row, and for a pattern delay's repeats
// (repeat 1..x) the row's time played again without its notes.
struct PlayedRow {
    int row = 0;
    int repeat = 0;
};

// A stay at one order position, from the row it was entered at until the song leaves it.
struct Visit {
    int position = 0;
    int entry_row = 0;
    std::vector<PlayedRow> rows;
    int next = 0;  // the visit that follows; an earlier one where the song starts over
};

struct SongFlow {
    std::vector<Visit> visits;  // from the start; the last one's next is an earlier visit
    bool ended = true;          // false: the loops had not come back after the row limit
    int restart = 0;  // where the song goes on after its last position (the player's rule)
    std::vector<bool> reached;  // per order position: played from the start
};

// Follows the song from position 0, row 0 until it comes back to a position and row it was
// entered at before, or until row_limit rows have been played.
SongFlow follow_song(const ModuleFile& f, int row_limit);

// The row a pattern break Dxy goes to in a tracker: 10 x + y, and row 0 past row 63.
int break_row(uint8_t param);

// Position jump, pattern break, pattern loop and pattern delay: the effects that choose the
// next row.
bool steers_the_song(const Cell& c);

// The effect of a cell that the tracker goes on doing on every tick of a delayed row's repeats:
// the running effects (arpeggio, slides, portamento, vibrato, tremolo, volume slides,
// retrigger) and the fine slides, which a tracker applies again on each repeat.
bool repeats_in_delay(const Cell& c);

}  // namespace music
