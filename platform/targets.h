// The targets of the screen on display, as the program publishes them, and the taps on them that
// the program has not taken yet.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "platform/host.h"

namespace platform {

class Targets {
public:
    // Replaces the targets; taps on the old ones that are not taken yet are dropped, since they
    // were meant for a screen that has gone.
    void publish(std::span<const Target> targets);
    std::span<const Target> all() const { return targets_; }
    // A tap at (x, y), in the pixels of the mode on display: queued when it hits a target (the
    // first one published that contains the point). False when it hits none.
    bool tap(uint16_t x, uint16_t y);
    bool tapped() const { return !taps_.empty(); }
    // The oldest tap not yet taken.
    std::optional<Tap> take();

    static constexpr size_t MAX_TAPS = 8;  // taps beyond these, while the program is busy, are lost

private:
    std::vector<Target> targets_;
    std::deque<Tap> taps_;
};

}  // namespace platform
