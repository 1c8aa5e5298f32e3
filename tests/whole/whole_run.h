// Whole runs of the magazine as a user makes them: the issue's own data files in a fresh current
// directory, a headless script of keys and mouse movements, and checks of what the monitor, the
// loudspeaker and the disk show at the script's shots.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "platform/pc.h"
#include "tests/support/test_pc.h"

namespace whole {

using Rgb = std::array<uint8_t, 3>;

constexpr Rgb HIGHLIGHT_RGB = {40, 34, 54};
constexpr Rgb BLACK = {0, 0, 0};
constexpr int MENU_ITEMS = 18;
constexpr int VOTE_ITEM = 9;
constexpr int EXIT_ITEM = 17;

// The headless host with checks: a check registered for a shot's name runs at the moment that
// shot is taken, with the PC as it stands then.
class ProbeHost : public host::HeadlessHost {
public:
    using Check = std::function<void(platform::Pc&)>;
    ProbeHost(const std::string& script, const std::filesystem::path& dir,
              const std::string& wav_path = "");

    void at(const std::string& shot, Check check) { checks_[shot] = std::move(check); }
    void retrace(platform::Pc& pc) override;
    void finish(platform::Pc& pc, int exit_code) override;

    // Runs at the end of the program, with its last screen still up.
    Check at_end;
    // Sound output so far, in stereo frames, and where it stood at each shot with a check.
    uint64_t samples() const { return samples_; }
    std::map<std::string, uint64_t> samples_at;
    std::vector<std::string> shots_taken;

private:
    std::filesystem::path dir_;
    std::vector<std::string> shots_;  // the script's shot names in order (each name once)
    size_t next_shot_ = 0;
    std::map<std::string, Check> checks_;
    uint64_t samples_ = 0, remainder_ = 0;
};

// A current directory holding the issue's five data files.
struct IssueDir : test_support::TempDir {
    IssueDir();
};

// One whole run of the magazine on the host; the default machine has the sound card.
test_support::HeadlessRun run_magazine(ProbeHost& host, const IssueDir& dir,
                                       const platform::MachineProfile& profile = {},
                                       std::vector<std::string> environment = {
                                           "ULTRASND=240,3,3,5,5"});

// ---- script pieces ----

// From the start to the menu's first pass: the intro, the space bar, the menu's fade-in.
std::string start_to_menu();
// Moves the menu's highlight from item `from` to item `to`, one item per pass (mouse y only,
// so the mouse's y stays equal to the item index and never pushes against the top).
std::string menu_move(int from, int to);
// Holds the left button long enough for one menu pass to see it, with the mouse still.
std::string menu_click();
// A key held for one menu pass, so the menu sees its make code exactly once.
std::string menu_key(const std::string& name);

// ---- what the monitor shows ----

Rgb dac(const platform::Pc& pc, int index);
// The pixels of video memory (640x480) holding this colour, as linear addresses.
std::vector<uint32_t> pixels_of(const platform::Pc& pc, uint8_t colour);
// The RGB picture of the monitor at this moment, as the hosts draw it.
std::vector<uint8_t> monitor_rgb(const platform::Pc& pc);
// The text screen as the user reads it: row r of the 80-column text.
std::string text_row(const platform::Pc& pc, int r);

// Checks that the menu is up with item `item` lit: its DAC entry holds the highlight, every other
// item's entry is black, and the item's own pixels show the highlight colour on the monitor.
void expect_menu_with(const platform::Pc& pc, int item);

std::vector<uint8_t> read_file(const std::filesystem::path& path);

}  // namespace whole
