// The window host: a real window, keyboard, mouse and audio device through SDL2.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace host {

// The audio device's buffer, in frames at 48 kHz: 512 frames are 10.7 ms, so that a song key is
// heard within about 20 ms, the device playing one buffer while the next is mixed.
constexpr int DEFAULT_AUDIO_FRAMES = 512;
constexpr int MIN_AUDIO_FRAMES = 128, MAX_AUDIO_FRAMES = 16384;

// Opens the window. Without a display, returns nullptr and says why in error. Without sound
// no audio device is opened: the emulated time moves with the frames. With sound the audio
// device has a buffer of audio_frames (MIN_AUDIO_FRAMES to MAX_AUDIO_FRAMES).
std::unique_ptr<platform::Host> make_sdl_host(const std::string& program_name, std::string& error,
                                              bool sound = true,
                                              int audio_frames = DEFAULT_AUDIO_FRAMES);

}  // namespace host
