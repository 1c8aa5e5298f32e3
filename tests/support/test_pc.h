// Building stand-in PCs for tests: a temporary current directory, a host that runs a callback
// at every retrace, and whole programs run in-process against the headless host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/run.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace test_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// A host for tests: counts retraces and calls on_retrace at each, and keeps what the program
// printed. A run that passes the frame limit ends with HostStop (code 99), so a test never hangs.
class TestHost : public platform::Host {
public:
    void retrace(platform::Pc& pc) override;
    void terminal(std::string_view text) override { terminal_text += text; }
    std::string terminal_text;
    std::function<void(platform::Pc&)> on_retrace;
    uint64_t retraces = 0;
    uint64_t frame_limit = 200000;
};

// SDL's dummy video and audio drivers while it lives: a window host without a display.
struct DummyDrivers {
    DummyDrivers();
    ~DummyDrivers();
    DummyDrivers(const DummyDrivers&) = delete;
    DummyDrivers& operator=(const DummyDrivers&) = delete;
};

struct TestPc {
    explicit TestPc(const platform::MachineProfile& profile = {},
                    std::vector<std::string> environment = {});
    TempDir dir;
    TestHost host;
    std::unique_ptr<platform::Pc> pc;
};

// Where a WAV file's header says its sound is, beside the file's true size: the header is
// complete when the RIFF size and the data chunk's end both match the file.
struct WavLayout {
    bool readable = false;  // a RIFF WAVE file with a data chunk
    uint64_t file_size = 0, riff_size = 0, data_offset = 0, data_size = 0;
    bool complete() const {
        return readable && riff_size + 8 == file_size && data_offset + data_size == file_size;
    }
};
WavLayout read_wav_layout(const std::filesystem::path& path);

// Queues a key in the BIOS buffer as if typed: make code, then break code.
void tap_key(platform::Pc& pc, uint8_t make, bool extended = false);

struct HeadlessRun {
    int exit_code = 0;
    std::string stdout_text;  // what the program printed on the DOS console
};

// Runs program on a PC in dir with the headless host and the script (shots go to dir).
HeadlessRun run_headless(host::Program program, const std::filesystem::path& dir,
                         const std::string& script, const platform::MachineProfile& profile = {},
                         const std::string& wav_path = "",
                         std::vector<std::string> environment = {"ULTRASND=240,3,3,5,5"});

// The same with a host of the test's own (a headless host with checks of its own, say).
HeadlessRun run_with_host(host::Program program, platform::Host& host,
                          const std::filesystem::path& dir, const platform::MachineProfile& profile,
                          std::vector<std::string> environment);

}  // namespace test_support
