/*
 * Runs the magazine under a headless script and calls a test's checks at the script's shots. Tests
 * join the script pieces into one string, build a ProbeHost from it and register checks before
 * run_magazine starts. On each retrace the host lets its base class do the frame, then looks for
 * the next shot's picture on disk and runs the check of that name. The remaining helpers read the
 * PC's colours, pixels and text for those checks.
 */
#include "tests/whole/whole_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/screen.h"
#include "shell/magazine.h"

namespace whole {

// The script is parsed twice: the base class gets the commands, and the loop keeps just the shot
// names, in order.
ProbeHost::ProbeHost(const std::string& script, const std::filesystem::path& dir,
                     const std::string& wav_path)
    : host::HeadlessHost(host::parse_script(script), dir, wav_path), dir_(dir) {
    for (const host::ScriptCommand& c : host::parse_script(script))
        if (c.kind == host::ScriptCommand::shot) shots_.push_back(c.name);
}

void ProbeHost::retrace(platform::Pc& pc) {
    // The same share of samples per frame as the headless host renders.
    const uint64_t hz = static_cast<uint64_t>(pc.refresh_hz());
    // The remainder carries the fraction of a sample to the next frame, so the total does not
    // drift. A rate of 100 at 30 Hz would give 3, 3 and 4 samples.
    remainder_ += platform::AUDIO_RATE;
    samples_ += remainder_ / hz;
    remainder_ %= hz;
    // The base class must run first, as the picture files looked for below appear through it. The
    // directory must start without them, or an old picture would count as a shot just taken.
    host::HeadlessHost::retrace(pc);
    // Shots are taken in script order, so only the next one can have appeared.
    while (next_shot_ < shots_.size() &&
           std::filesystem::exists(dir_ / (shots_[next_shot_] + ".png"))) {
        const std::string& name = shots_[next_shot_++];
        samples_at[name] = samples_;
        shots_taken.push_back(name);
        auto it = checks_.find(name);
        if (it != checks_.end()) it->second(pc);
    }
}

// at_end runs before the base class finishes, while the PC still holds the program's last state.
void ProbeHost::finish(platform::Pc& pc, int exit_code) {
    if (at_end) at_end(pc);
    host::HeadlessHost::finish(pc, exit_code);
}

IssueDir::IssueDir() {
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "kor00" + std::to_string(i) + ".dat";
        write(name, read_file(std::filesystem::path(KORVANE_DATA_DIR) / name));
    }
}

test_support::HeadlessRun run_magazine(ProbeHost& host, const IssueDir& dir,
                                       const platform::MachineProfile& profile,
                                       std::vector<std::string> environment) {
    return test_support::run_with_host(&shell::run_magazine, host, dir.path(), profile,
                                       std::move(environment));
}

std::string start_to_menu() {
    // The intro waits for the space bar; the menu then takes 50 frames and a 64-frame fade.
    return "frames 10\nkey space\nframes 120\n";
}

// Each step gets its own movement and two frames. From 8 to 10 this writes "mouse 0 2" twice; with
// from equal to to it writes nothing.
std::string menu_move(int from, int to) {
    std::string s;
    for (int i = from; i != to; i += to > from ? 1 : -1)
        s += to > from ? "mouse 0 2\nframes 2\n" : "mouse 0 -2\nframes 2\n";
    return s;
}

// No frames follow the release, so the caller's script must add its own wait.
std::string menu_click() { return "button left down\nframes 4\nbutton left up\n"; }

std::string menu_key(const std::string& name) {
    return "down " + name + "\nframes 2\nup " + name + "\n";
}

Rgb dac(const platform::Pc& pc, int index) {
    const auto& d = pc.dac();
    return {d[3 * index], d[3 * index + 1], d[3 * index + 2]};
}

std::vector<uint32_t> pixels_of(const platform::Pc& pc, uint8_t colour) {
    std::vector<uint32_t> out;
    for (uint32_t a = 0; a < 640 * 480; ++a)
        if (pc.video_memory()[a] == colour) out.push_back(a);
    return out;
}

std::vector<uint8_t> monitor_rgb(const platform::Pc& pc) {
    host::Image image;
    host::render_screen(pc, image);
    return host::to_rgb(image);
}

std::string text_row(const platform::Pc& pc, int r) {
    std::istringstream rows(host::text_dump(pc));
    std::string line;
    for (int i = 0; i <= r && std::getline(rows, line); ++i) {
    }
    return line;
}

void expect_menu_with(const platform::Pc& pc, int item) {
    ASSERT_EQ(pc.video_mode(), platform::VideoMode::vesa101);
    for (int i = 0; i < MENU_ITEMS; ++i)
        EXPECT_EQ(dac(pc, 32 + i), i == item ? HIGHLIGHT_RGB : BLACK) << "item " << i;
    const std::vector<uint32_t> lit = pixels_of(pc, static_cast<uint8_t>(32 + item));
    // Without this the loop below would pass with nothing compared.
    ASSERT_FALSE(lit.empty()) << "item " << item << " has no pixels of its own";
    const std::vector<uint8_t> rgb = monitor_rgb(pc);
    // Widens six bits to eight by repeating the top two bits at the bottom: 40 becomes 160 + 2 =
    // 162, and 63 becomes 255.
    const auto to8 = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    for (uint32_t a : lit) {
        ASSERT_EQ((Rgb{rgb[3 * a], rgb[3 * a + 1], rgb[3 * a + 2]}),
                  (Rgb{to8(HIGHLIGHT_RGB[0]), to8(HIGHLIGHT_RGB[1]), to8(HIGHLIGHT_RGB[2])}))
            << "item " << item << " pixel " << a;
    }
}

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace whole
