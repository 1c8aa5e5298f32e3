/*
 * Gives tests a throwaway directory, a PC built on it, and whole programs run in-process with
 * their exit code and printed text returned. A TestPc ties a directory, a host and a Pc together
 * for tests that drive the PC themselves; run_headless makes a scripted host and hands it to
 * run_with_host, which builds a Pc for that one run and collects what goes to std::cout meanwhile.
 * The WAV reader looks only at the header's claims, for comparison with the file's true size.
 */
#include "tests/support/test_pc.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "host/headless/headless_host.h"
#include "platform/keyboard.h"

namespace test_support {

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("korvane-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken the owner's rights from the directory, and without them its entries
    // could not be removed. Errors go to ec because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty; exists() tells the two apart.
std::vector<uint8_t> TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(path_ / name);
}

// SDL looks at these when its video and audio start, so the object must be made before the host
// that opens them.
DummyDrivers::DummyDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

DummyDrivers::~DummyDrivers() {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
}

void TestHost::retrace(platform::Pc& pc) {
    // With a limit of 200000 that many retraces pass; the next one throws before the callback
    // runs.
    if (++retraces > frame_limit) throw platform::HostStop{99, "test host frame limit"};
    if (on_retrace) on_retrace(pc);
}

// The Pc takes the host and the directory's path, so both members are declared before it: they are
// built first and destroyed last.
TestPc::TestPc(const platform::MachineProfile& profile, std::vector<std::string> environment)
    : pc(std::make_unique<platform::Pc>(host, profile, dir.path(), std::move(environment))) {}

WavLayout read_wav_layout(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
    // Little-endian, with no bounds check: the caller makes sure four bytes are there. The top
    // byte is made unsigned before the shift, or a value from 0x80 up would reach the sign bit.
    auto u32 = [&](size_t at) {
        return static_cast<uint64_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                     static_cast<uint32_t>(b[at + 3]) << 24);
    };
    WavLayout w;
    w.file_size = b.size();
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return w;
    w.riff_size = u32(4);
    // A chunk is 8 bytes of header, its data and a pad byte if the size is odd: a 5-byte chunk at
    // 12 puts the next at 12 + 8 + 5 + 1 = 26. Sizes are 64-bit here, so a huge one ends the walk
    // instead of wrapping round.
    for (size_t at = 12; at + 8 <= b.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
        if (std::memcmp(b.data() + at, "data", 4) == 0) {
            w.readable = true;
            w.data_offset = at + 8;
            w.data_size = u32(at + 4);
            break;
        }
    }
    return w;
}

void tap_key(platform::Pc& pc, uint8_t make, bool extended) {
    platform::send_key(pc, {make, extended}, true);
    platform::send_key(pc, {make, extended}, false);
}

HeadlessRun run_headless(host::Program program, const std::filesystem::path& dir,
                         const std::string& script, const platform::MachineProfile& profile,
                         const std::string& wav_path, std::vector<std::string> environment) {
    host::HeadlessHost h(host::parse_script(script), dir, wav_path);
    return run_with_host(program, h, dir, profile, std::move(environment));
}

HeadlessRun run_with_host(host::Program program, platform::Host& h,
                          const std::filesystem::path& dir, const platform::MachineProfile& profile,
                          std::vector<std::string> environment) {
    platform::Pc pc(h, profile, dir, std::move(environment));
    HeadlessRun run;
    std::stringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    run.exit_code = host::run_on(pc, h, program).code;
    std::cout.rdbuf(old);
    run.stdout_text = captured.str();
    return run;
}

}  // namespace test_support
