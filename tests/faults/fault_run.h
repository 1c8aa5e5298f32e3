// Whole runs of the magazine over a copy of the demo issue that has been damaged, with a host
// that can close the window at a chosen frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "tests/support/test_pc.h"

namespace faults {

inline const std::vector<std::string> DATA_FILES = {"kor001.dat", "kor002.dat", "kor003.dat",
                                                    "kor004.dat", "kor005.dat"};

// What a run left behind: how it ended and the screen it ended on.
struct Outcome {
    int exit_code = -1;
    std::string console;  // what the program printed on the DOS console
    uint64_t frames = 0;  // retraces the run lasted
    bool closed = false;  // the window was closed by the host
    platform::VideoMode mode = platform::VideoMode::text;
    std::string text;                  // the characters of the text screen, 80 a row
    std::array<uint8_t, 3> dac_250{};  // a colour that tells the reader from the menu
    std::string shot_error;            // why the host's last shot could not be written
};

// A copy of the demo issue's five files in a temporary directory.
struct Issue {
    Issue();
    test_support::TempDir dir;
    std::vector<uint8_t> file(const std::string& name) const { return dir.read(name); }
};

// The characters of the first cells of a text screen (character, attribute pairs); those
// outside printable ASCII as spaces.
std::string screen_characters(const uint8_t* screen, int cells);

enum class Damage { missing, empty, short_by_one, random };

// Damages the file of the issue as the row says; random keeps the length, seeded by the name.
void damage(const Issue& issue, const std::string& name, Damage how);
// Random bytes over [from, from + count) of the file.
void scramble(const Issue& issue, const std::string& name, uint32_t from, uint32_t count);

// Runs the magazine in dir with the headless host and the script; when close_at is not 0 the
// window is closed at that retrace, as the window host does on a close.
Outcome run_issue(const std::filesystem::path& dir, const std::string& script,
                  uint64_t close_at = 0);

// Intro, the first article, back to the menu, the vote item (which the Esc left in the key
// buffer by the reader ends at once), the sender entry left with Esc, then Esc in the menu.
extern const char* const WALK;
// Intro, straight to the vote form: a vote typed, a file name, handle and group, then Esc in the
// menu. The vote file is "MYVOTE.vts".
extern const char* const VOTE;

}  // namespace faults
