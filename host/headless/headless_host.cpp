#include "host/headless/headless_host.h"

#include <fstream>

#include "host/screen.h"
#include "host/wav.h"
#include "platform/pc.h"

namespace host {

using platform::Pc;

HeadlessHost::HeadlessHost(std::vector<ScriptCommand> script, std::filesystem::path shots_dir,
                           std::string wav_path)
    : script_(std::move(script)), shots_(std::move(shots_dir)) {
    if (!wav_path.empty()) wav_ = std::make_unique<WavWriter>(wav_path, platform::AUDIO_RATE);
}

HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::sound_file_ok() const { return !wav_ || wav_->ok(); }

void HeadlessHost::retrace(Pc& pc) {
    // One frame of emulated time: the timer and the sound chip run for its samples.
    audio_.advance(pc);
    if (wav_) wav_->write(audio_.samples().data(), audio_.frames());

    for (const Release& r : releases_) {
        if (r.button) {
            buttons_ &= static_cast<uint16_t>(~1u);
            pc.mouse_buttons(buttons_);
            continue;
        }
        platform::send_key(pc, r.key, false);
        if (r.shift) platform::send_key(pc, {0x2A, false}, false);
    }
    releases_.clear();

    if (wait_ > 0) --wait_;
    if (wait_ == 0) run_commands(pc);
    if (next_ >= script_.size() && wait_ == 0 && ++frames_after_end_ > FRAMES_AFTER_SCRIPT)
        throw platform::HostStop{3, "script ended"};
}

void HeadlessHost::run_commands(Pc& pc) {
    while (next_ < script_.size() && wait_ == 0) {
        const ScriptCommand& c = script_[next_++];
        switch (c.kind) {
            case ScriptCommand::frames: wait_ = c.count; break;
            case ScriptCommand::tap:
                if (c.shift) platform::send_key(pc, {0x2A, false}, true);
                platform::send_key(pc, c.key, true);
                releases_.push_back({c.key, c.shift, false});
                wait_ = 1;
                break;
            case ScriptCommand::down: platform::send_key(pc, c.key, true); break;
            case ScriptCommand::up: platform::send_key(pc, c.key, false); break;
            case ScriptCommand::mouse: pc.mouse_motion(c.dx, c.dy); break;
            case ScriptCommand::button:
                if (c.pressed) buttons_ |= static_cast<uint16_t>(c.button_mask);
                else buttons_ &= static_cast<uint16_t>(~c.button_mask);
                pc.mouse_buttons(buttons_);
                break;
            case ScriptCommand::click:
                buttons_ |= 1;
                pc.mouse_buttons(buttons_);
                releases_.push_back({{}, false, true});
                wait_ = 1;
                break;
            case ScriptCommand::shot: shot(pc, c.name); break;
        }
    }
}

void HeadlessHost::shot(Pc& pc, const std::string& name) {
    Image image;
    render_screen(pc, image);
    std::error_code ec;
    std::filesystem::create_directories(shots_, ec);
    write_png((shots_ / (name + ".png")).string(), image);
    if (pc.video_mode() == platform::VideoMode::text) {
        std::ofstream(shots_ / (name + ".txt")) << text_dump(pc);
    }
}

void HeadlessHost::finish(Pc& pc, int) {
    // The screen the program ended on (the end screen) as a last shot, picture and text.
    if (pc.video_mode() == platform::VideoMode::text) shot(pc, "exit");
    wav_.reset();
}

}  // namespace host
