/*
 * Runs the whole magazine inside the test process over a temporary copy of the issue and gathers
 * how it ended. A test makes an Issue, may damage a file in it, then hands its directory to
 * run_issue, which plays a key and mouse script through ClosingHost. The host and run_issue fill
 * one Outcome between them: frame count, closing and last screen come from the host, exit code and
 * console text from the finished run.
 */
#include "tests/faults/fault_run.h"

#include <random>

#include "host/headless/headless_host.h"
#include "shell/magazine.h"

namespace faults {

const char* const WALK =
    "frames 10\nkey space\nframes 150\n"
    "button left down\nframes 4\nbutton left up\nframes 250\n"  // the first article
    "key esc\nframes 150\n"                                     // back to the menu
    "mouse 8 0\nframes 6\nbutton left down\nframes 4\nbutton left up\nframes 100\n"
    "key esc\nframes 150\n"  // the sender entry left; the menu again
    "key esc\nframes 100\n";

const char* const VOTE =
    "frames 10\nkey space\nframes 150\n"
    "mouse 8 0\nframes 6\nbutton left down\nframes 4\nbutton left up\nframes 100\n"
    "type Hello\nkey esc\nframes 5\n"
    "type myvote\nkey enter\ntype handle\nkey enter\ntype group\nkey enter\nframes 150\n"
    "key esc\nframes 100\n";

// copy_file throws when a source file is missing, so an incomplete data directory fails the test
// here.
Issue::Issue() {
    for (const std::string& name : DATA_FILES) {
        std::filesystem::copy_file(std::filesystem::path(KORVANE_DATA_DIR) / name,
                                   dir.path() / name);
    }
}

std::string screen_characters(const uint8_t* screen, int cells) {
    std::string text;
    for (int cell = 0; cell < cells; ++cell) {
        // Characters sit at the even bytes, attributes at the odd ones: cell 3 is read from byte
        // 6.
        const uint8_t c = screen[2 * cell];
        text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
    }
    return text;
}

void damage(const Issue& issue, const std::string& name, Damage how) {
    std::vector<uint8_t> bytes = issue.file(name);
    switch (how) {
        case Damage::missing: std::filesystem::remove(issue.dir.path() / name); return;
        case Damage::empty: bytes.clear(); break;
        // Needs a file of at least one byte, as pop_back on an empty vector is undefined.
        case Damage::short_by_one: bytes.pop_back(); break;
        case Damage::random: {
            issue.dir.write(name, bytes);
            scramble(issue, name, 0, static_cast<uint32_t>(bytes.size()));
            // Leaves before the write below, which would put the undamaged bytes back over the
            // scrambled ones.
            return;
        }
    }
    issue.dir.write(name, bytes);
}

void scramble(const Issue& issue, const std::string& name, uint32_t from, uint32_t count) {
    std::vector<uint8_t> bytes = issue.file(name);
    std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(name) + from));
    // A range past the end is clipped: from 8, count 5 in a 10-byte file changes bytes 8 and 9,
    // and the length stays.
    for (uint32_t i = from; i < from + count && i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(random());
    }
    issue.dir.write(name, bytes);
}

namespace {

// The headless host that closes the window at a chosen retrace, and notes the screen the run
// ended on.
class ClosingHost : public host::HeadlessHost {
public:
    ClosingHost(const std::string& script, const std::filesystem::path& dir, uint64_t close_at,
                Outcome& outcome)
        : HeadlessHost(host::parse_script(script), dir, ""),
          close_at_(close_at),
          outcome_(outcome) {}

    void retrace(platform::Pc& pc) override {
        ++outcome_.frames;
        // The frame is counted before this check, so close_at 8 stops at the eighth retrace with
        // frames at 8, after seven have reached the base host.
        if (close_at_ != 0 && outcome_.frames >= close_at_) {
            outcome_.closed = true;
            throw platform::HostStop{0, ""};
        }
        HeadlessHost::retrace(pc);
    }

    void finish(platform::Pc& pc, int exit_code) override {
        outcome_.mode = pc.video_mode();
        outcome_.text =
            screen_characters(pc.text_memory(), pc.text_rows() * platform::TEXT_COLUMNS);
        // Three bytes a colour: entry 250 is bytes 750 to 752.
        for (int c = 0; c < 3; ++c) outcome_.dac_250[c] = pc.dac()[3 * 250 + c];
        // The last shot goes into the issue's folder, which some runs make read-only or full:
        // what the run wrote is what these runs look at, not the shot.
        try {
            HeadlessHost::finish(pc, exit_code);
        } catch (const platform::HostStop& e) {
            outcome_.shot_error = e.message;
        }
    }

private:
    uint64_t close_at_;
    Outcome& outcome_;
};

}  // namespace

Outcome run_issue(const std::filesystem::path& dir, const std::string& script, uint64_t close_at) {
    Outcome out;
    // Keeps a reference to out, which therefore has to be declared first and outlive it.
    ClosingHost h(script, dir, close_at, out);
    const test_support::HeadlessRun run =
        test_support::run_with_host(&shell::run_magazine, h, dir, {}, {"ULTRASND=240,3,3,5,5"});
    out.exit_code = run.exit_code;
    out.console = run.stdout_text;
    return out;
}

}  // namespace faults
