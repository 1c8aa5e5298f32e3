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

    HeadlessHost(std::vector<ScriptCommand> script, std::filesystem::path shots_dir,
                 std::string wav_path);
    ~HeadlessHost() override;

    // False when a WAV file was asked for and cannot be written.
    bool sound_file_ok() const;

    void retrace(platform::Pc& pc) override;
    void terminal(std::string_view text) override;
    void finish(platform::Pc& pc, int exit_code) override;

    // Writes NAME.png (and NAME.txt in a text mode) into the shots folder.
    void shot(platform::Pc& pc, const std::string& name);

private:
    ScriptPlayer script_;
    int frames_after_end_ = 0;
    std::filesystem::path shots_;
    Recorder sound_;  // MAGAZINE_WAV
    bool sound_file_ok_ = true;
    FrameAudio audio_;
};

}  // namespace host
