// Where a song ends: the player reads a row of an order position that it has read before. From
// there it plays the same rows again, as the row after each follows from the row read (the
// player has no pattern loops or delays that would make it otherwise), so a tracker measures a
// song's length the same way. Watched between short stretches of output, shorter than the
// quickest row, so that every row the player reads is seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "music/music.h"
#include "platform/pc.h"

namespace music {

class SongEnd {
public:
    // The stretch of output to render between two looks: 1 ms.
    static constexpr size_t STEP_FRAMES = platform::AUDIO_RATE / 1000;

    // A look at the player after `done` frames of output: true when the row it has read since
    // the last look ends a time through the song: the first row it reads again, and each time
    // after that it comes back to that row.
    bool came_back(const PlayerState& player, size_t done) {
        if (player.rows_played == rows_) return false;
        if (rows_ == 0) first_row_ = done;
        rows_ = player.rows_played;
        const size_t at = (player.played_position & 0xFFu) * ROWS_PER_PATTERN + player.played_row;
        const bool again = back_to_ == NONE ? read_[at] : at == back_to_;
        read_[at] = true;
        if (again && back_to_ == NONE) {
            back_to_ = at;
            length_ = done - first_row_;
            again_from_ = player.played_position;
        }
        return again;
    }

    // The frame of output at which the song's first row started.
    size_t first_row() const { return first_row_; }
    // Once it has come back: the frames from its first row to there, and the order position it
    // plays again from.
    size_t length() const { return length_; }
    uint16_t again_from() const { return again_from_; }

private:
    static constexpr size_t NONE = SIZE_MAX;
    std::vector<bool> read_ = std::vector<bool>(256 * ROWS_PER_PATTERN);  // by position and row
    size_t back_to_ = NONE;                                               // the row it came back to
    uint32_t rows_ = 0;                                                   // read when last looked
    size_t first_row_ = 0, length_ = 0;
    uint16_t again_from_ = 0;
};

}  // namespace music
