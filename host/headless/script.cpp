/*
 * Reads a script of one command a line into a list and plays it back by retraces. Parsing checks
 * each line in full and throws ScriptError at the first bad one, so the player handles only
 * commands that were well formed. ScriptPlayer::retrace first lets go of what the last keystroke
 * or click pressed, then counts down the wait, and once that is zero runs commands until one sets
 * a new wait.
 */
#include "host/headless/script.h"

#include <sstream>

#include "host/screen.h"
#include "platform/pc.h"
#include "platform/scan_codes.h"

namespace host {

namespace {

[[noreturn]] void fail(int line, const std::string& text, const std::string& why) {
    throw ScriptError("script line " + std::to_string(line) + ": " + why + ": '" + text + "'");
}

// stoi stops at the first character that is no digit, so the length check is what refuses "12a". A
// number too large for an int makes stoi throw and is reported as "not a number" too.
int parse_int(int line, const std::string& text, const std::string& word, bool allow_negative) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(word, &used);
    } catch (const std::exception&) {
        fail(line, text, "not a number");
    }
    if (used != word.size() || (!allow_negative && v < 0)) fail(line, text, "not a number");
    return v;
}

// The next line of in, without its line feed, into raw; false at the end. Throws ScriptError
// for a line or a script past its size: nothing more of it is read.
bool next_line(std::istream& in, int line, std::string& raw, size_t& read) {
    raw.clear();
    // Characters are taken one at a time from the buffer, so both limits are tested before a
    // character is stored.
    std::streambuf* from = in.rdbuf();
    for (int c; (c = from->sbumpc()) != std::char_traits<char>::eof();) {
        // The count runs on over all lines of the script and includes the line feeds.
        if (++read > MAX_SCRIPT_BYTES)
            throw ScriptError("the script is longer than " + std::to_string(MAX_SCRIPT_BYTES) +
                              " bytes, the most a script may be");
        if (c == '\n') return true;
        // Tested before the append, so a line of exactly MAX_SCRIPT_LINE characters still passes
        // if its line feed follows.
        if (raw.size() == MAX_SCRIPT_LINE)
            fail(line, raw.substr(0, 20) + "...",
                 "longer than " + std::to_string(MAX_SCRIPT_LINE) + " characters");
        raw += static_cast<char>(c);
    }
    // A last line without a line feed still counts as a line.
    return !raw.empty();
}

}  // namespace

std::vector<ScriptCommand> parse_script(const std::string& text) {
    std::istringstream in(text);
    return read_script(in);
}

std::vector<ScriptCommand> read_script(std::istream& in) {
    std::vector<ScriptCommand> out;
    std::string raw;
    int line = 0;
    size_t read = 0;
    // An error inside next_line belongs to the line being read, which line does not count yet,
    // hence line + 1.
    while (next_line(in, line + 1, raw, read)) {
        ++line;
        std::string s = raw;
        // The cut is made at the first # wherever it stands, also in the text of a type command.
        if (auto hash = s.find('#'); hash != std::string::npos) s.erase(hash);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.pop_back();
        size_t start = s.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        s.erase(0, start);
        std::istringstream words(s);
        std::string verb;
        words >> verb;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        ScriptCommand c{};
        c.line = line;
        // Has to be called before args is indexed, since a line may have fewer words than its
        // command needs.
        auto want = [&](size_t n) {
            if (args.size() != n) fail(line, raw, "expected " + std::to_string(n) + " argument(s)");
        };
        if (verb == "frames") {
            want(1);
            c.kind = ScriptCommand::frames;
            c.count = parse_int(line, raw, args[0], false);
            out.push_back(c);
        } else if (verb == "key" || verb == "down" || verb == "up") {
            want(1);
            auto key = platform::key_by_name(args[0]);
            if (!key) fail(line, raw, "unknown key name");
            c.kind = verb == "key"    ? ScriptCommand::keystroke
                     : verb == "down" ? ScriptCommand::down
                                      : ScriptCommand::up;
            c.key = *key;
            out.push_back(c);
        } else if (verb == "type") {
            // The text is taken from the line and not from args, which would lose its spaces. Only
            // the one space after the verb is dropped: with two spaces before "ab", a space, a and
            // b are typed. Spaces at the end of the line were trimmed above.
            std::string rest = s.substr(4);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            for (char ch : rest) {
                auto typed = platform::key_for_character(ch);
                if (!typed) fail(line, raw, std::string("cannot type '") + ch + "'");
                // Each character becomes a keystroke of its own, so the player spends a frame on
                // each.
                ScriptCommand t = c;
                t.kind = ScriptCommand::keystroke;
                t.key = typed->key;
                t.shift = typed->shift;
                out.push_back(t);
            }
        } else if (verb == "mouse") {
            want(2);
            c.kind = ScriptCommand::mouse;
            c.dx = parse_int(line, raw, args[0], true);
            c.dy = parse_int(line, raw, args[1], true);
            out.push_back(c);
        } else if (verb == "button") {
            want(2);
            c.kind = ScriptCommand::button;
            if (args[0] == "left") c.button_mask = 1;
            else if (args[0] == "right") c.button_mask = 2;
            else fail(line, raw, "button must be left or right");
            if (args[1] == "down") c.pressed = true;
            else if (args[1] == "up") c.pressed = false;
            else fail(line, raw, "button state must be down or up");
            out.push_back(c);
        } else if (verb == "tap") {
            want(2);
            c.kind = ScriptCommand::tap;
            c.dx = parse_int(line, raw, args[0], false);
            c.dy = parse_int(line, raw, args[1], false);
            // Negative numbers were refused above, so x is 0 to 639 and y 0 to 479.
            if (c.dx >= 640 || c.dy >= 480) fail(line, raw, "a point of the 640x480 picture");
            out.push_back(c);
        } else if (verb == "click") {
            want(0);
            c.kind = ScriptCommand::click;
            out.push_back(c);
        } else if (verb == "shot") {
            want(1);
            if (args[0].find('/') != std::string::npos || args[0] == "." || args[0] == "..")
                fail(line, raw, "a shot name is a plain file name");
            c.kind = ScriptCommand::shot;
            c.name = args[0];
            out.push_back(c);
        } else {
            fail(line, raw, "unknown command");
        }
    }
    return out;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptCommand> script, ShotTaker take_shot)
    : script_(std::move(script)), take_shot_(std::move(take_shot)) {}

// The order matters: a key pressed at retrace 10 goes up at the start of 11, and the next command
// runs later in that same retrace, so two keystrokes of one key stay apart.
void ScriptPlayer::retrace(platform::Pc& pc) {
    for (const Release& r : releases_) {
        if (r.button) {
            // Only the left button's bit is cleared; a right button the script holds stays down.
            buttons_ &= static_cast<uint16_t>(~1u);
            pc.mouse_buttons(buttons_);
            continue;
        }
        // The key goes up before Shift, the reverse of the way they went down.
        platform::send_key(pc, r.key, false);
        if (r.shift) platform::send_key(pc, {platform::SCAN_SHIFT, false}, false);
    }
    releases_.clear();

    if (wait_ > 0) --wait_;
    if (wait_ == 0) run_commands(pc);
}

void ScriptPlayer::run_commands(platform::Pc& pc) {
    // Commands that leave the wait at zero, such as down, mouse or shot, run in the same retrace
    // as the next one. After "frames 3" at retrace 10 the next command runs at 13; "frames 0" does
    // not pause.
    while (next_ < script_.size() && wait_ == 0) {
        const ScriptCommand& c = script_[next_++];
        switch (c.kind) {
            case ScriptCommand::frames: wait_ = c.count; break;
            case ScriptCommand::keystroke:
                if (c.shift) platform::send_key(pc, {platform::SCAN_SHIFT, false}, true);
                platform::send_key(pc, c.key, true);
                releases_.push_back({c.key, c.shift, false});
                wait_ = 1;
                break;
            case ScriptCommand::down: platform::send_key(pc, c.key, true); break;
            case ScriptCommand::up: platform::send_key(pc, c.key, false); break;
            case ScriptCommand::mouse: pc.mouse_motion(c.dx, c.dy); break;
            case ScriptCommand::button:
                if (c.pressed) buttons_ |= static_cast<uint16_t>(c.button_mask);
                else buttons_ &= static_cast<uint16_t>(~c.button_mask);
                pc.mouse_buttons(buttons_);
                break;
            case ScriptCommand::click:
                buttons_ |= 1;
                pc.mouse_buttons(buttons_);
                releases_.push_back({{}, false, true});
                wait_ = 1;
                break;
            case ScriptCommand::tap:
                // The result is not used: a tap that hits no target still takes its frame.
                tap_picture(pc, c.dx, c.dy, 640, 480);
                wait_ = 1;  // as long as a click
                break;
            case ScriptCommand::shot: take_shot_(pc, c.name); break;
        }
    }
}

}  // namespace host
