// The headless host: no window, no device. A script supplies the input; emulated time moves by
// one frame at every retrace; shots and the sound output go to files. Deterministic.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/frame_audio.h"
#include "host/headless/script.h"
#include "host/recorder.h"
#include "platform/host.h"

namespace host {

class HeadlessHost : public platform::Host {
public:
    // After the script has run out, the run ends (exit code 3) once this many frames more pass.
    static constexpr int FRAMES_AFTER_SCRIPT = 600;

    // script_file: the file the script was read from, which no shot replaces.
    HeadlessHost(std::vector<ScriptCommand> script, std::filesystem::path shots_dir,
                 std::string wav_path, std::filesystem::path script_file = {});
    ~HeadlessHost() override;

    // "cannot write PATH: why" when a WAV file was asked for and cannot be made, else "".
    const std::string& sound_file_error() const { return sound_file_error_; }

    // These throw HostStop (exit code 1, the file named) when a shot or the sound file cannot
    // be written.
    // The audio clock runs at each retrace, on the main flow's thread.
    void start(platform::Pc& pc) override { pc.set_one_thread(); }
    void retrace(platform::Pc& pc) override;
    void terminal(std::string_view text) override;
    void finish(platform::Pc& pc, int exit_code) override;

    // Writes NAME.png (and NAME.txt in a text mode) into the shots folder, each whole or not
    // at all.
    void shot(platform::Pc& pc, const std::string& name);

private:
    // Ends the run with exit code 1 and the line that says which file failed.
    [[noreturn]] void end_on_failed_write(const std::string& line);

    ScriptPlayer script_;
    int frames_after_end_ = 0;
    std::filesystem::path shots_;
    std::filesystem::path script_file_;
    Recorder sound_;  // MAGAZINE_WAV
    std::string sound_file_error_;
    bool failed_write_ = false;
    FrameAudio audio_;
};

}  // namespace host
