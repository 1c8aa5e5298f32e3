#include "platform/timer.h"

#include <algorithm>
#include <cmath>

#include "platform/pc.h"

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
        const uint64_t loads = (state_.load() >> 16) + 1;
        state_ = loads << 16 | static_cast<uint16_t>(low_ | value << 8);
        expect_high_ = false;
    }
}

bool TimerDevice::take_restart(uint32_t& period) {
    const uint64_t state = state_.load();
    const uint16_t divisor = static_cast<uint16_t>(state);
    period = divisor == 0 ? 65536u : divisor;
    const bool restarted = (state >> 16) != seen_loads_;
    seen_loads_ = state >> 16;
    return restarted;
}

std::vector<int16_t> render_seconds(Pc& pc, double seconds) {
    const size_t frames = static_cast<size_t>(std::llround(std::max(seconds, 0.0) * AUDIO_RATE));
    std::vector<int16_t> out(frames * 2);
    constexpr size_t CHUNK = AUDIO_RATE / 100;  // as an audio device would ask, 10 ms at a time
    for (size_t done = 0; done < frames; done += CHUNK)
        pc.render_audio(out.data() + 2 * done, std::min(CHUNK, frames - done));
    return out;
}

}  // namespace platform
