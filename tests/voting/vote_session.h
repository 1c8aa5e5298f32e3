// The vote form entered on a stand-in PC, with keys fed in as a user would type them.
#pragma once

#include <deque>
#include <filesystem>
#include <set>
#include <string>

#include "display/display.h"
#include "platform/keyboard.h"
#include "tests/support/test_pc.h"
#include "voting/voting.h"

namespace vote_test {

// Thrown by the host when the form waits for a key and none is left to give.
struct WaitingForKey {};

class VoteSession {
public:
    VoteSession() : display(*t.pc), vote(voting::make_vote_form()) {
        t.host.on_retrace = [this](platform::Pc& pc) { feed(pc); };
    }

    // Queues the keys that type the text on a US keyboard.
    void type(const std::string& text) {
        for (char c : text) {
            auto typed = platform::key_for_character(c);
            if (!typed) throw std::invalid_argument(std::string("no key types ") + c);
            queue.push_back(*typed);
        }
    }
    // Queues a key by its script name (esc, enter, pgup, f5, ...).
    void press(const std::string& name, int times = 1) {
        auto key = platform::key_by_name(name);
        if (!key) throw std::invalid_argument("no key " + name);
        for (int i = 0; i < times; ++i) queue.push_back({*key, false});
    }
    // A key pressed before the form opens: it waits in the BIOS buffer.
    void press_now(const std::string& name) {
        test_support::tap_key(*t.pc, platform::key_by_name(name)->make,
                              platform::key_by_name(name)->extended);
    }

    // Enters the vote form from the menu's graphics mode. True when the form has ended, false
    // when it stopped waiting for a key after the last queued one.
    bool run() {
        t.pc->vbe_set_mode(0x101);
        try {
            voting::run_vote_editor(*t.pc, display, vote);
            return true;
        } catch (const WaitingForKey&) {
            return false;
        }
    }

    const uint8_t* cell(int row, int column) {
        return t.pc->text_memory() + (row * platform::TEXT_COLUMNS + column) * 2;
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(t.dir.path()))
            names.insert(e.path().filename().string());
        return names;
    }

    test_support::TestPc t;
    display::Display display;
    voting::VoteForm vote;
    std::deque<platform::TypedKey> queue;

private:
    void feed(platform::Pc& pc) {
        while (!queue.empty() && pc.key_buffer_size() < 15) {
            const platform::TypedKey k = queue.front();
            queue.pop_front();
            if (k.shift) platform::send_key(pc, {0x2A, false}, true);
            test_support::tap_key(pc, k.key.make, k.key.extended);
            if (k.shift) platform::send_key(pc, {0x2A, false}, false);
        }
        // Longer than the two seconds a refused file name is shown for: the form waits for a key.
        if (queue.empty() && pc.key_buffer_size() == 0 &&
            pc.video_mode() == platform::VideoMode::text) {
            if (++idle_frames > 3 * 70) throw WaitingForKey{};
        } else {
            idle_frames = 0;
        }
    }
    int idle_frames = 0;
};

}  // namespace vote_test
