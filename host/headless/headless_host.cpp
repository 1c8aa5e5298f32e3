/*
 * Runs the PC from a script with files in place of devices. Each retrace renders one frame of
 * sound, hands it to the recorder and then lets the script act, which may call back into shot(). A
 * file that cannot be written ends the run through a thrown HostStop, except that a sound file
 * that fails to open is only noted for the caller to ask about.
 */
#include "host/headless/headless_host.h"

#include <iostream>

#include "host/audio_file.h"
#include "host/new_file.h"
#include "host/screen.h"
#include "host/stop_signals.h"
#include "platform/pc.h"

namespace host {

using platform::Pc;

HeadlessHost::HeadlessHost(std::vector<ScriptCommand> script, std::filesystem::path shots_dir,
                           std::string wav_path, std::filesystem::path script_file)
    : script_(std::move(script), [this](Pc& pc, const std::string& name) { shot(pc, name); }),
      shots_(std::move(shots_dir)),
      script_file_(std::move(script_file)) {
    if (!wav_path.empty() && !sound_.start(std::make_unique<AudioFileWriter>(
                                 wav_path, AudioFormat::wav, platform::AUDIO_RATE)))
        sound_file_error_ = sound_.error();
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::retrace(Pc& pc) {
    end_run_on_stop_signal();
    // One frame of emulated time: the timer and the sound chip run for its samples.
    audio_.advance(pc);
    sound_.add(audio_.samples().data(), audio_.frames());
    if (!sound_.write()) end_on_failed_write(sound_.error());

    script_.retrace(pc);
    // Counting starts only when the script is done, so the 601st such retrace ends the run.
    if (script_.done() && ++frames_after_end_ > FRAMES_AFTER_SCRIPT)
        throw platform::HostStop{3, "script ended"};
}

void HeadlessHost::shot(Pc& pc, const std::string& name) {
    const bool text = pc.video_mode() == platform::VideoMode::text;
    const std::filesystem::path png = shots_ / (name + ".png"), txt = shots_ / (name + ".txt");
    std::error_code ec;
    // Checked before anything is written. The .txt path matters only in a text mode, where it is
    // written too. equivalent() compares the files themselves, not their spelling, and gives false
    // for a path that does not exist yet.
    for (const std::filesystem::path& path : {png, txt})
        if (!script_file_.empty() && (text || path == png) &&
            std::filesystem::equivalent(path, script_file_, ec))
            end_on_failed_write(cannot_write(path.string(), "it is the running script"));
    Image image;
    render_screen(pc, image);
    std::filesystem::create_directories(shots_, ec);
    OutputFile picture(png);
    if (!write_png(picture, image) || !picture.commit()) end_on_failed_write(picture.error());
    if (text) {
        const std::string dump = text_dump(pc);
        OutputFile out(txt);
        if (!out.write(dump.data(), dump.size()) || !out.commit()) end_on_failed_write(out.error());
    }
}

void HeadlessHost::end_on_failed_write(const std::string& line) {
    // Set before the throw, so that finish() takes no exit shot after a failed write.
    failed_write_ = true;
    throw platform::HostStop{1, line};
}

void HeadlessHost::terminal(std::string_view text) { std::cout << text << std::flush; }

void HeadlessHost::finish(Pc& pc, int) {
    // The screen the program ended on (the end screen) as a last shot, picture and text.
    // A run that a failed write ended takes no more shots.
    const bool sound_whole = sound_.stop();
    // The sound file is stopped before this shot, which may throw; a sound error is reported last.
    if (!failed_write_ && pc.video_mode() == platform::VideoMode::text) shot(pc, "exit");
    if (!sound_whole) end_on_failed_write(sound_.error());
}

}  // namespace host
