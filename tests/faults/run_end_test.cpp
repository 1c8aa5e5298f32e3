// How a run of the magazine ends from outside. The window host without an audio device runs
// silent and says so once. A stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ends either host
// with exit code 128 + the signal, also while a text screen stays up after the program has
// ended, and the sound file the run writes is complete; a run killed outright still leaves a
// header that is at most a second of sound behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/faults/fault_run.h"

namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class HostKind { window, headless };

// Starts the magazine in dir: with a window that draws nowhere and no sound device, or headless
// with its sound going to sound.wav and a script that waits on the first screen.
pid_t start_magazine(const std::filesystem::path& dir, HostKind host) {
    const std::string program = std::string(KORVANE_BUILD_DIR) + "/shell/magazine";
    if (host == HostKind::headless) std::ofstream(dir / "script.txt") << "frames 100000000\n";
    const pid_t child = fork();
    if (child != 0) return child;
    if (chdir(dir.c_str()) != 0) _exit(120);
    dup2(open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("MAGAZINE_ISSUE", dir.c_str(), 1);  // the files taken away are not found elsewhere
    if (host == HostKind::window) {
        unsetenv("MAGAZINE_HOST");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    } else {
        setenv("MAGAZINE_HOST", "headless", 1);
        setenv("MAGAZINE_SCRIPT", "script.txt", 1);
        setenv("MAGAZINE_WAV", "sound.wav", 1);
    }
    // In a sanitizer build: the video drivers SDL loads and unloads keep memory that the leak
    // checker cannot put a name to; the in-process runs check the program's own.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(program.c_str(), "magazine", static_cast<char*>(nullptr));
    _exit(121);
}

bool wait_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool wait_for(const std::filesystem::path& file, const std::string& text) {
    return wait_until([&] { return read_text(file).find(text) != std::string::npos; });
}

bool wait_for_size(const std::filesystem::path& file, uintmax_t bytes) {
    return wait_until([&] {
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(file, ec);
        return !ec && size >= bytes;
    });
}

// Sends the signal and waits for the child's end; the exit code, or -1 when a signal ended it.
int end_with(pid_t child, int signal) {
    kill(child, signal);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(WindowHost, WithoutSoundItRunsSilentAndAStopSignalEndsItWith128PlusTheSignal) {
    struct Row {
        const char* screen;
        const char* missing;      // a data file taken away, or ""
        const char* stdout_text;  // what the screen shows when it is up
        int signal;
    } rows[] = {
        {"intro", "", "", SIGINT},
        {"intro", "", "", SIGHUP},
        {"intro", "", "", SIGQUIT},
        {"a text screen left up after the end", "kor005.dat", "KOR005.DAT not found!!!!", SIGTERM},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.screen) + ", " + strsignal(row.signal));
        faults::Issue issue;
        if (*row.missing) std::filesystem::remove(issue.dir.path() / row.missing);
        const pid_t child = start_magazine(issue.dir.path(), HostKind::window);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(wait_for(issue.dir.path() / "stderr.txt", "running silent"));
        EXPECT_TRUE(wait_for(issue.dir.path() / "stdout.txt", row.stdout_text));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        EXPECT_EQ(0, waitpid(child, &status, WNOHANG)) << "the screen did not stay up";
        EXPECT_EQ(128 + row.signal, end_with(child, row.signal));
        std::string expected =
            "magazine: no audio device (Audio subsystem is not initialized); running silent\n";
        if (*row.missing) {
            expected +=
                "magazine: the issue's files (kor001.dat .. kor005.dat) were looked for in " +
                issue.dir.path().string() +
                "; to name the folder that holds them, set MAGAZINE_ISSUE=DIR\n";
        }
        EXPECT_EQ(expected, read_text(issue.dir.path() / "stderr.txt"));
    }
}

TEST(HeadlessHost, AStopSignalEndsTheRunWith128PlusTheSignalAndACompleteSoundFile) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        faults::Issue issue;
        const pid_t child = start_magazine(issue.dir.path(), HostKind::headless);
        ASSERT_GT(child, 0);
        EXPECT_TRUE(wait_for_size(issue.dir.path() / "sound.wav", 4096));
        EXPECT_EQ(128 + signal, end_with(child, signal))
            << read_text(issue.dir.path() / "stderr.txt");
        const test_support::WavLayout wav =
            test_support::read_wav_layout(issue.dir.path() / "sound.wav");
        EXPECT_TRUE(wav.complete()) << wav.file_size << " bytes, the header says " << wav.data_size
                                    << " at " << wav.data_offset;
        EXPECT_EQ("", read_text(issue.dir.path() / "stderr.txt"));
    }
}

TEST(HeadlessHost, TheSoundFilesHeaderKeepsUpWhileTheRunGoes) {
    constexpr uint64_t SECOND = 48000 * 4;  // bytes of a second of 16-bit stereo sound
    faults::Issue issue;
    const pid_t child = start_magazine(issue.dir.path(), HostKind::headless);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(wait_for_size(issue.dir.path() / "sound.wav", 3 * SECOND));
    EXPECT_EQ(-1, end_with(child, SIGKILL));
    const test_support::WavLayout wav =
        test_support::read_wav_layout(issue.dir.path() / "sound.wav");
    ASSERT_TRUE(wav.readable);
    EXPECT_GE(wav.data_size, 2 * SECOND);
    // A frame's samples more than a second: the header is brought up to date after the write
    // that completes a second.
    EXPECT_LE(wav.file_size - wav.data_offset - wav.data_size, SECOND + 4096);
}

}  // namespace
