// The window host without an audio device: the magazine runs silent and says so once. Closing
// the window (SDL turns the SIGTERM a desktop sends on logout into the same quit event as the
// close button) ends the run with exit code 0, also when the last text screen stays up after
// the program has ended.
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

// Starts the magazine in dir with a window that draws nowhere and no sound device.
pid_t start_magazine(const std::filesystem::path& dir) {
    const std::string program = std::string(KORVANE_BUILD_DIR) + "/shell/magazine";
    const pid_t child = fork();
    if (child != 0) return child;
    if (chdir(dir.c_str()) != 0) _exit(120);
    dup2(open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("MAGAZINE_HOST");
    setenv("MAGAZINE_ISSUE", dir.c_str(), 1);  // the files taken away are not found elsewhere
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    // In a sanitizer build: the video drivers SDL loads and unloads keep memory that the leak
    // checker cannot put a name to; the in-process runs check the program's own.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(program.c_str(), "magazine", static_cast<char*>(nullptr));
    _exit(121);
}

bool wait_for(const std::filesystem::path& file, const std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read_text(file).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(WindowHost, WithoutSoundItRunsSilentAndClosingTheWindowEndsWithZero) {
    struct Row {
        const char* screen;
        const char* missing;      // a data file taken away, or ""
        const char* stdout_text;  // what the screen shows when it is up
    } rows[] = {
        {"intro", "", ""},
        {"a text screen left up after the end", "kor005.dat", "KOR005.DAT not found!!!!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        faults::Issue issue;
        if (*row.missing) std::filesystem::remove(issue.dir.path() / row.missing);
        const pid_t child = start_magazine(issue.dir.path());
        ASSERT_GT(child, 0);
        EXPECT_TRUE(wait_for(issue.dir.path() / "stderr.txt", "running silent"));
        EXPECT_TRUE(wait_for(issue.dir.path() / "stdout.txt", row.stdout_text));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        EXPECT_EQ(0, waitpid(child, &status, WNOHANG)) << "the screen did not stay up";
        kill(child, SIGTERM);
        ASSERT_EQ(child, waitpid(child, &status, 0));
        const std::string err = read_text(issue.dir.path() / "stderr.txt");
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(0, WEXITSTATUS(status)) << err;
        std::string expected = "magazine: no audio device (Audio subsystem is not initialized); running silent\n";
        if (*row.missing) {
            expected += "magazine: the issue's files (kor001.dat .. kor005.dat) were looked for in " +
                        issue.dir.path().string() + "; to name the folder that holds them, set MAGAZINE_ISSUE=DIR\n";
        }
        EXPECT_EQ(expected, err);
    }
}

}  // namespace
