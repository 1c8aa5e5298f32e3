// The audio device lost while the music plays: the window host says so once on stderr and goes
// on silent, emulated time still passing with the frames.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "host/sdl/sdl_host.h"
#include "tests/support/test_pc.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The video and audio drivers SDL loads and unloads keep memory that the leak checker cannot put
// a name to: what this test allocates is not leak-checked.
using NotLeakChecked = __lsan::ScopedDisabler;
#else
struct NotLeakChecked {};
#endif

namespace {

TEST(WindowHost, TheAudioDeviceLostWhilePlayingLeavesTheRunSilent) {
    [[maybe_unused]] const NotLeakChecked not_leak_checked;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // a window that draws nowhere
    setenv("SDL_AUDIODRIVER", "dummy", 1);      // a device that opens and plays into nothing
    std::string error;
    std::unique_ptr<platform::Host> window = host::make_sdl_host("magazine", error);
    ASSERT_TRUE(window) << error;
    test_support::TempDir dir;
    platform::Pc pc(*window, {}, dir.path(), {});

    std::stringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    window->start(pc);
    SDL_AudioDeviceID device = 0;
    for (SDL_AudioDeviceID id = 1; id < 32 && device == 0; ++id) {
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) device = id;
    }
    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.which = device;
    removed.adevice.iscapture = 0;
    SDL_PushEvent(&removed);
    window->retrace(pc);
    const uint32_t ticks = pc.bios_ticks();
    for (int frame = 0; frame < 40; ++frame) window->retrace(pc);
    const uint32_t ticks_after = pc.bios_ticks();
    window->finish(pc, 0);
    std::cerr.rdbuf(old);

    ASSERT_NE(0u, device) << "the dummy device did not open";
    EXPECT_EQ("magazine: the audio device is gone; running silent\n", err.str());
    EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioDeviceStatus(device));
    EXPECT_GT(ticks_after, ticks);  // the timer still runs, without the device as its clock
}

}  // namespace
