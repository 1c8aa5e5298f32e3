/*
 * Pairs of port writes become one atomic word, which the audio clock polls for a new divisor and a
 * restart.
 */
#include "platform/timer.h"

#include "platform/untraced.h"

namespace platform {

void TimerDevice::out8(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        if ((value & 0xC0) == 0) expect_high_ = false;  // channel 0: low byte comes first
        return;
    }
    if (port != 0x40) return;
    if (!expect_high_) {
        low_ = value;
        expect_high_ = true;
    } else {
        // The count goes up even for an unchanged divisor, so reloading it still restarts the
        // channel. A9h then 04h gives 04A9h = 1193.
        const uint64_t loads = (state_.load() >> 16) + 1;
        state_ = loads << 16 | static_cast<uint16_t>(low_ | value << 8);
        expect_high_ = false;
    }
}

void TimerDevice::reset() {
    state_ = 0;
    seen_loads_ = 0;
    low_ = 0;
    expect_high_ = false;
}

UNTRACED bool TimerDevice::take_restart(uint32_t& period) {
    const uint64_t state = state_.load();
    const uint16_t divisor = static_cast<uint16_t>(state);
    period = divisor == 0 ? 65536u : divisor;
    // Several loads between two calls show as one restart, with the last divisor.
    const bool restarted = (state >> 16) != seen_loads_;
    seen_loads_ = state >> 16;
    return restarted;
}

}  // namespace platform
