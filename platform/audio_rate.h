// The clocks that the devices and the audio output share.
#pragma once

#include <cstdint>

namespace platform {

constexpr int AUDIO_RATE = 48000;  // sample frames per second of the sound output
constexpr uint32_t PIT_CLOCK_HZ = 1193182;

}  // namespace platform
