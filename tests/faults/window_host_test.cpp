// The window host without an audio device: the magazine runs silent and says so once; closing
// the window (SDL turns the SIGTERM a desktop sends on logout into the same quit event as the
// close button) ends the run with exit code 0.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/faults/fault_run.h"

namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WindowHost, NoAudioDeviceRunsSilentAndClosingTheWindowEndsWithZero) {
    faults::Issue issue;
    const std::filesystem::path err = issue.dir.path() / "stderr.txt";
    const std::string program = std::string(KORVANE_BUILD_DIR) + "/shell/magazine";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(issue.dir.path().c_str()) != 0) _exit(120);
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("MAGAZINE_HOST");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);     // a window that draws nowhere
        setenv("SDL_AUDIODRIVER", "no-such-device", 1);  // and no sound at all
        // In a sanitizer build: the video drivers SDL loads and unloads keep memory that the
        // leak checker cannot put a name to; the in-process runs check the program's own.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(program.c_str(), "magazine", static_cast<char*>(nullptr));
        _exit(121);
    }
    // The intro waits for the space bar; the notice comes when the window opens.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read_text(err).find("running silent") == std::string::npos &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few frames of the intro
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    const std::string text = read_text(err);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(0, WEXITSTATUS(status)) << text;
    EXPECT_EQ("magazine: no audio device (Audio subsystem is not initialized); running silent\n", text);
}

}  // namespace
