// Where a song ends: the player comes back to an order position it has played, or goes back to
// an earlier row of the one it plays. Watched between short stretches of output, shorter than
// the quickest row, so that every row the player reads is seen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "music/music.h"
#include "platform/pc.h"

namespace music {

class SongEnd {
public:
    // The stretch of output to render between two looks: 1 ms.
    static constexpr size_t STEP_FRAMES = platform::AUDIO_RATE / 1000;

    // A look at the player after `done` frames of output; true once the song has come back.
    // The player counts the position and row it reads next; before its first row both are 0.
    bool came_back(const PlayerState& player, size_t done) {
        if (player.order_position == 0) return false;
        if (position_ == NONE) first_row_ = done;
        if (player.order_position != position_) {
            if (played_[player.order_position & 0xFF]) looped_ = true;
            played_[player.order_position & 0xFF] = true;
        } else if (player.row < row_) {
            looped_ = true;
        }
        position_ = player.order_position;
        row_ = player.row;
        return looped_;
    }

    // The frame of output at which the song's first row started.
    size_t first_row() const { return first_row_; }

private:
    static constexpr uint16_t NONE = 0xFFFF;
    std::array<bool, 256> played_{};
    uint16_t position_ = NONE, row_ = 0;
    bool looped_ = false;
    size_t first_row_ = 0;
};

}  // namespace music
