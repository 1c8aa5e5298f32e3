/*
 * Matches points against the published targets and keeps the hits in a first-in, first-out queue
 * that tap fills, take drains and publish empties.
 */
#include "platform/targets.h"

#include <algorithm>

namespace platform {

void Targets::publish(std::span<const Target> targets) {
    targets_.assign(targets.begin(), targets.end());
    taps_.clear();
}

bool Targets::tap(uint16_t x, uint16_t y) {
    const auto hit = std::find_if(targets_.begin(), targets_.end(),
                                  [&](const Target& t) { return t.contains(x, y); });
    if (hit == targets_.end()) return false;
    // With eight taps waiting, a ninth is dropped but still returns true: the result reports the
    // hit, not the queuing.
    if (taps_.size() < MAX_TAPS) taps_.push_back({*hit, x, y});
    return true;
}

std::optional<Tap> Targets::take() {
    if (taps_.empty()) return std::nullopt;
    const Tap tap = taps_.front();
    taps_.pop_front();
    return tap;
}

}  // namespace platform
