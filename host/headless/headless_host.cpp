#include "host/headless/headless_host.h"

#include <fstream>
#include <iostream>

#include "host/audio_file.h"
#include "host/screen.h"
#include "host/stop_signals.h"
#include "platform/pc.h"

namespace host {

using platform::Pc;

HeadlessHost::HeadlessHost(std::vector<ScriptCommand> script, std::filesystem::path shots_dir,
                           std::string wav_path)
    : script_(std::move(script), [this](Pc& pc, const std::string& name) { shot(pc, name); }),
      shots_(std::move(shots_dir)) {
    if (!wav_path.empty())
        sound_file_ok_ = sound_.start(
            std::make_unique<AudioFileWriter>(wav_path, AudioFormat::wav, platform::AUDIO_RATE));
}

HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::sound_file_ok() const { return sound_file_ok_; }

void HeadlessHost::retrace(Pc& pc) {
    end_run_on_stop_signal();
    // One frame of emulated time: the timer and the sound chip run for its samples.
    audio_.advance(pc);
    sound_.add(audio_.samples().data(), audio_.frames());
    sound_.write();

    script_.retrace(pc);
    if (script_.done() && ++frames_after_end_ > FRAMES_AFTER_SCRIPT)
        throw platform::HostStop{3, "script ended"};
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

void HeadlessHost::terminal(std::string_view text) { std::cout << text << std::flush; }

void HeadlessHost::finish(Pc& pc, int) {
    // The screen the program ended on (the end screen) as a last shot, picture and text.
    if (pc.video_mode() == platform::VideoMode::text) shot(pc, "exit");
    sound_.stop();
}

}  // namespace host
