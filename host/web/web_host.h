// The browser's host: the page's canvas shows the monitor, the page's keys and mouse reach the
// keyboard controller and the mouse driver, and the sound goes out through Web Audio, whose clock
// then drives emulated time. With a script the page runs it as the headless host does, one frame
// of emulated time a retrace.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_audio.h"
#include "host/frontend.h"
#include "host/headless/script.h"
#include "host/key_layout.h"
#include "host/screen.h"
#include "platform/host.h"

namespace host {

class WebHost : public platform::Host, private Frontend::Parts {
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

    // The PC of the run, for the page's questions between retraces.
    platform::Pc* pc = nullptr;

private:
    // Gives what the page queued since the last retrace to the front end.
    void poll(platform::Pc& pc) override;
    void show(const Image& picture) override;
    Nanoseconds now() override;
    void sleep(Nanoseconds time) override;
    void advance_time(platform::Pc& pc, bool scripted);
    void tell_targets(platform::Pc& pc);

    std::optional<ScriptPlayer> script_;
    FrameAudio frame_audio_;
    std::vector<int16_t> samples_;
    std::vector<uint8_t> rgba_;
    std::vector<int32_t> told_targets_;  // what the page was last told of the targets
    std::string told_text_;
    platform::VideoMode told_mode_ = platform::VideoMode::text;
    ScreenKind screen_ = ScreenKind::other;  // what the page was last told the screen offers
    // The page takes its own host keys, where the browser lets it act on them.
    Frontend frontend_{*this, {}};
    LayoutKeys layout_;
};

}  // namespace host
