// The input script of the headless host and of the web page: one command a line, '#' starts a
// comment.
//   frames N            N retraces pass
//   key NAME            press, one frame held, release
//   down NAME / up NAME press or release a key and go on
//   type TEXT           the keys for each character, one frame each
//   mouse DX DY         relative motion in mickeys
//   button left|right down|up
//   click               the left button down for one frame, then up
//   tap X Y             a tap (a click of a mouse that is not captured) at X, Y of the 640x480
//                       picture, on what the program shows there
//   shot NAME           NAME.png of the monitor (and NAME.txt in the text modes)
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace platform {
class Pc;
}

namespace host {

struct ScriptCommand {
    enum Kind { frames, keystroke, down, up, mouse, button, click, tap, shot } kind;
    int line = 0;
    int count = 0;            // frames
    platform::KeyCode key{};  // keystroke, down, up
    bool shift = false;       // keystroke: hold shift around the key
    int dx = 0, dy = 0;       // mouse; tap: x, y
    int button_mask = 0;      // button: 1 left, 2 right
    bool pressed = false;     // button
    std::string name;         // shot
};

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most a script may be, and the longest line it may have: far more than any tour needs
// (a day of emulated use is some hundred kilobytes), little enough that a script's commands
// never take much memory.
constexpr size_t MAX_SCRIPT_BYTES = 1 << 20;
constexpr size_t MAX_SCRIPT_LINE = 4096;

// Throws ScriptError naming the line, or saying that the script or a line is too long.
std::vector<ScriptCommand> parse_script(const std::string& text);
// The same, read line by line.
std::vector<ScriptCommand> read_script(std::istream& in);

// Plays a script into the PC, one retrace at a time: what a tap or click holds is let go at the
// next retrace, and `frames N` lets N retraces pass before the next command.
class ScriptPlayer {
public:
    using ShotTaker = std::function<void(platform::Pc&, const std::string& name)>;
    ScriptPlayer(std::vector<ScriptCommand> script, ShotTaker take_shot);

    void retrace(platform::Pc& pc);
    // Every command has run and its frames have passed.
    bool done() const { return next_ >= script_.size() && wait_ == 0; }

private:
    void run_commands(platform::Pc& pc);

    std::vector<ScriptCommand> script_;
    ShotTaker take_shot_;
    size_t next_ = 0;
    int wait_ = 0;
    struct Release {
        platform::KeyCode key;
        bool shift;
        bool button;
    };
    std::vector<Release> releases_;  // what a tap or click lets go at the next retrace
    uint16_t buttons_ = 0;
};

}  // namespace host
