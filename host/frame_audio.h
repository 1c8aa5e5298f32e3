// Emulated time without an audio device: each retrace lets one frame's worth of samples pass
// (48000 / refresh rate, the remainders carried), running the timer and the sound chip.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace host {

class FrameAudio {
public:
    // Renders the samples of one frame; the stereo samples stay in samples() until the next call.
    void advance(platform::Pc& pc) {
        const uint64_t hz = static_cast<uint64_t>(pc.refresh_hz());
        remainder_ += platform::AUDIO_RATE;
        frames_ = static_cast<size_t>(remainder_ / hz);
        remainder_ %= hz;
        samples_.resize(2 * frames_);
        pc.render_audio(samples_.data(), frames_);
    }
    const std::vector<int16_t>& samples() const { return samples_; }
    size_t frames() const { return frames_; }

private:
    uint64_t remainder_ = 0;
    size_t frames_ = 0;
    std::vector<int16_t> samples_;
};

}  // namespace host
