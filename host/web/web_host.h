// The browser's host: the page's canvas shows the monitor, the page's keys and mouse reach the
// keyboard controller and the mouse driver, and the sound goes out through Web Audio, whose clock
// then drives emulated time. With a script the page runs it as the headless host does, one frame
// of emulated time a retrace.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/frame_audio.h"
#include "host/headless/script.h"
#include "host/screen.h"
#include "platform/host.h"

namespace host {

class WebHost : public platform::Host {
public:
    // Without a script the page's own input drives the run.
    explicit WebHost(std::optional<std::vector<ScriptCommand>> script);

    void start(platform::Pc& pc) override;
    void retrace(platform::Pc& pc) override;
    void terminal(std::string_view text) override;
    void file_saved(platform::Pc& pc, const std::filesystem::path& path) override;
    // The page's address names the page being read.
    void reading(platform::Pc& pc, std::optional<platform::PageLink> page) override;
    void finish(platform::Pc& pc, int exit_code) override;

    // NAME.png of the monitor as a download.
    static void shot(platform::Pc& pc, const std::string& name);

private:
    // Delivers what the page queued since the last retrace. Returns true when a key went down.
    bool deliver_input(platform::Pc& pc, bool to_program);
    void advance_time(platform::Pc& pc, bool scripted);
    void present(platform::Pc& pc, uint64_t frame);
    void pace(platform::Pc& pc);

    std::optional<ScriptPlayer> script_;
    FrameAudio frame_audio_;
    std::vector<int16_t> samples_;
    double next_frame_ms_ = 0;
    Image image_;
    std::vector<uint8_t> rgba_;
    std::vector<uint8_t> shown_, state_;  // what the picture last presented was made of
    uint16_t buttons_ = 0;
    static constexpr uint64_t MIN_CLICK_FRAMES = 4;
    static constexpr uint64_t TAP_FRAMES = 3;  // the menu reads the keyboard every second frame
    int32_t tap_ = 0;                          // the key of a tap still held, 0 for none
    uint64_t tap_at_ = 0;
    uint64_t pressed_at_[2] = {0, 0};
    bool release_pending_[2] = {false, false};
};

}  // namespace host
