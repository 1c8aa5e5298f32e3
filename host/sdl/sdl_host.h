// The window host: a real window, keyboard, mouse and audio device through SDL2.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/host.h"

namespace host {

// The audio device's buffer, in frames at 48 kHz: 512 frames are 10.7 ms, so that a song key is
// heard within about 20 ms, the device playing one buffer while the next is mixed.
constexpr int DEFAULT_AUDIO_FRAMES = 512;
constexpr int MIN_AUDIO_FRAMES = 128, MAX_AUDIO_FRAMES = 16384;

// What the window host is asked for by the settings.
struct WindowSettings {
    bool sound = true;  // false: no audio device is opened, the emulated time moves with the frames
    int scale =
        0;  // 1..8 times 640x480, lowered to fit the desktop; 0: 2, or 1 when 2 does not fit
    int volume = 100;  // 0..100 percent of the card's output sent to the audio device
    int audio_frames = DEFAULT_AUDIO_FRAMES;  // the audio device's buffer, MIN_ to MAX_AUDIO_FRAMES
    std::filesystem::path screenshots{}, recordings{};  // their folders; empty: the current one
    bool whole_multiples = false;  // the picture only at whole multiples of 640x480, not filling
};

// Loads SDL, the first time a window is asked for; false when it cannot, saying why in error.
bool load_sdl(std::string& error);

// Opens the window. Without SDL or a display, returns nullptr and says why in error.
std::unique_ptr<platform::Host> make_sdl_host(const std::string& program_name, std::string& error,
                                              const WindowSettings& settings = {});

}  // namespace host
