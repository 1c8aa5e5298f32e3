// The input script of the headless host: one command a line, '#' starts a comment.
//   frames N            N retraces pass
//   key NAME            press, one frame held, release
//   down NAME / up NAME press or release a key and go on
//   type TEXT           the keys for each character, one frame each
//   mouse DX DY         relative motion in mickeys
//   button left|right down|up
//   click               the left button down for one frame, then up
//   shot NAME           NAME.png of the monitor (and NAME.txt in the text modes)
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace host {

struct ScriptCommand {
    enum Kind { frames, tap, down, up, mouse, button, click, shot } kind;
    int line = 0;
    int count = 0;                 // frames
    platform::KeyCode key{};       // tap, down, up
    bool shift = false;            // tap: hold shift around the key
    int dx = 0, dy = 0;            // mouse
    int button_mask = 0;           // button: 1 left, 2 right
    bool pressed = false;          // button
    std::string name;              // shot
};

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ScriptError naming the line.
std::vector<ScriptCommand> parse_script(const std::string& text);

}  // namespace host
