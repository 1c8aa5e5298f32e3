// The window host's mouse capture and volume keys, on SDL's dummy drivers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "host/sdl/sdl_host.h"
#include "tests/support/test_pc.h"

namespace {

using test_support::DummyDrivers;

// A window host on the dummy drivers with a PC on it, started.
struct Window {
    // When the host cannot be made, the reason is left in error and pc stays null, so each test
    // asserts window before it uses pc.
    explicit Window(const host::WindowSettings& settings) {
        window = host::make_sdl_host("magazine", error, settings);
        if (!window) return;
        pc = std::make_unique<platform::Pc>(*window, platform::MachineProfile{}, dir.path(),
                                            std::vector<std::string>{});
        window->start(*pc);
    }
    // Runs before the members go, so finish still has a live host and PC; it is skipped if either
    // was not made.
    ~Window() {
        if (window && pc) window->finish(*pc, 0);
    }
    // The order of the members matters: the drivers are in place before the constructor makes the
    // window and outlast it, and pc, which is built on *window and the folder, is destroyed first.
    const DummyDrivers drivers;
    std::string error;
    std::unique_ptr<platform::Host> window;
    test_support::TempDir dir;
    std::unique_ptr<platform::Pc> pc;
};

// SDL copies the event into its queue, so the address of the parameter is good enough.
void push(SDL_Event e) { SDL_PushEvent(&e); }

// Queues the press and the release together; the host sees neither until the test next waits for a
// retrace.
void key(SDL_Scancode sc, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    push(e);
    e.type = SDL_KEYUP;
    push(e);
}

void motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    push(e);
}

void click() {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
}

// The host's one window (SDL numbers its windows on, across the tests of this process).
SDL_Window* the_window() {
    SDL_Window* w = nullptr;
    // Takes the lowest live id, since windows closed by earlier tests leave gaps; null if none is
    // below 256.
    for (Uint32 id = 1; !w && id < 256; ++id) w = SDL_GetWindowFromID(id);
    return w;
}

std::string title() { return the_window() ? SDL_GetWindowTitle(the_window()) : ""; }

TEST(WindowHost, AReleasedMouseDrivesNothingAndTheTitleSaysHowToCaptureIt) {
    Window w({.scale = 1});
    ASSERT_TRUE(w.window) << w.error;
    platform::Pc& pc = *w.pc;
    pc.mouse_reset();
    pc.mouse_set_range(1, 0, 479);
    const platform::MouseState at_start = pc.mouse_get_state();
    EXPECT_EQ("magazine - click in the window to capture the mouse", title());

    motion(40, 40);  // not captured yet
    pc.wait_retrace();
    EXPECT_EQ(at_start.x, pc.mouse_get_state().x);
    EXPECT_EQ(at_start.y, pc.mouse_get_state().y);

    click();  // takes the mouse; not a click of the program
    pc.wait_retrace();
    EXPECT_EQ(0, pc.mouse_get_state().buttons);
    EXPECT_EQ("magazine - Ctrl+F10 releases the mouse", title());
    motion(40, 0);
    pc.wait_retrace();
    EXPECT_GT(pc.mouse_get_state().x, at_start.x);

    // Had the mouse stayed captured, 40 to the left would undo the 40 to the right above, so an x
    // still past the start shows that the motion was dropped.
    key(SDL_SCANCODE_F10, KMOD_LCTRL);  // let go
    motion(-40, 0);
    pc.wait_retrace();
    EXPECT_GT(pc.mouse_get_state().x, at_start.x);
    EXPECT_EQ("magazine - click in the window to capture the mouse", title());
}

TEST(WindowHost, VolumeKeysAreTheHostsAndShowInTheTitle) {
    Window w({.scale = 1, .volume = 75});
    ASSERT_TRUE(w.window) << w.error;
    platform::Pc& pc = *w.pc;
    EXPECT_EQ(0u, title().find("magazine - volume 75% - ")) << title();
    // From 75 each F12 adds 10: 85, 95, then a stop at 100, where the title names no volume. F9
    // mutes and F9 again brings back 100, so F11 gives 90.
    const struct {
        SDL_Scancode key;
        const char* shown;
    } steps[] = {{SDL_SCANCODE_F12, "volume 85%"},       {SDL_SCANCODE_F12, "volume 95%"},
                 {SDL_SCANCODE_F12, "magazine - click"}, {SDL_SCANCODE_F9, "muted"},
                 {SDL_SCANCODE_F9, "magazine - click"},  {SDL_SCANCODE_F11, "volume 90%"}};
    for (const auto& s : steps) {
        key(s.key, KMOD_LCTRL);
        pc.wait_retrace();
        EXPECT_NE(std::string::npos, title().find(s.shown)) << s.shown << ": " << title();
        EXPECT_EQ(0, pc.read_scan_port()) << "the key reached the program";
    }
    // Nine presses bring 90 down to 0 and the other three must leave it there; all twelve are
    // handled in one retrace.
    for (int i = 0; i < 12; ++i) key(SDL_SCANCODE_F11, KMOD_LCTRL);
    pc.wait_retrace();
    EXPECT_NE(std::string::npos, title().find("volume 0%")) << title();
}

// Each file the window writes is named on stderr and in the title bar; the screenshots and the
// recordings go to the folders the settings name.
TEST(WindowHost, AFileWrittenIsNamedOnStderrAndInTheTitle) {
    // Declared before the window so that the folders are still there when the window finishes.
    test_support::TempDir folders;
    const std::filesystem::path pictures = folders.path() / "pictures",
                                music = folders.path() / "music";
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(music);
    Window w({.scale = 1, .screenshots = pictures, .recordings = music});
    ASSERT_TRUE(w.window) << w.error;
    platform::Pc& pc = *w.pc;
    // Starts once the window is up, so that only the messages of the saves enter the exact
    // comparison below.
    testing::internal::CaptureStderr();
    key(SDL_SCANCODE_F5, KMOD_LCTRL);
    pc.wait_retrace();
    // Read before the next key, because each later message takes the place of this one in the
    // title.
    const std::string shot_title = title();
    key(SDL_SCANCODE_F6, KMOD_LCTRL);
    pc.wait_retrace();
    for (int i = 0; i < 3; ++i) pc.wait_retrace();
    // The same key stops the recording, after some frames of sound.
    key(SDL_SCANCODE_F6, KMOD_LCTRL);
    pc.wait_retrace();
    const std::string recording_title = title();
    w.window->file_saved(pc, w.dir.path() / "MYVOTE.VTS");
    const std::string vote_title = title();
    // Ends the capture before the first ASSERT, which could otherwise leave the test with stderr
    // still captured.
    const std::string said = testing::internal::GetCapturedStderr();

    std::vector<std::filesystem::path> shots, recordings;
    // The host picks the file names, so the test finds them by listing the folders, which held
    // nothing before.
    for (const auto& e : std::filesystem::directory_iterator(pictures)) shots.push_back(e.path());
    for (const auto& e : std::filesystem::directory_iterator(music)) recordings.push_back(e.path());
    ASSERT_EQ(1u, shots.size());
    ASSERT_EQ(1u, recordings.size());
    const std::string shot = shots[0].string(), recording = recordings[0].string(),
                      vote = (w.dir.path() / "MYVOTE.VTS").string();
    EXPECT_EQ(".png", shots[0].extension());
    EXPECT_EQ(".wav", recordings[0].extension());
    EXPECT_EQ("magazine: screenshot " + shot + "\nmagazine: recording the sound to " + recording +
                  "\nmagazine: recording stopped: " + recording + " saved\nmagazine: saved " +
                  vote + "\n",
              said);
    EXPECT_EQ(0u, shot_title.find("magazine - screenshot " + shot + " - ")) << shot_title;
    EXPECT_EQ(0u, recording_title.find("magazine - recording stopped: " + recording + " saved"))
        << recording_title;
    EXPECT_EQ(0u, vote_title.find("magazine - saved " + vote + " - ")) << vote_title;
}

// A scale too big for the desktop is lowered to the largest that fits, and said once.
TEST(WindowHost, AScaleTooBigForTheDesktopIsLowered) {
    // The message comes while the window is being made, so the capture has to start first.
    testing::internal::CaptureStderr();
    Window window({.scale = 8});
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(window.window) << window.error;
    SDL_DisplayMode dm;
    ASSERT_EQ(0, SDL_GetDesktopDisplayMode(0, &dm));
    int w = 0, h = 0;
    ASSERT_TRUE(the_window());
    SDL_GetWindowSize(the_window(), &w, &h);
    EXPECT_LE(w, dm.w);
    EXPECT_LE(h, dm.h);
    // The scale stays a whole number: on a 1024x768 desktop, 2 would need 1280x960, so the width
    // would be 640.
    EXPECT_EQ(0, w % 640);
    EXPECT_NE(std::string::npos, said.find("MAGAZINE_SCALE=8 (5120x3840) does not fit the desktop"))
        << said;
    EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
}

// MAGAZINE_SCALE and MAGAZINE_VOLUME out of their ranges stop the program before a window opens.
TEST(WindowHost, BadScaleAndVolumeSettingsStopTheProgram) {
    test_support::TempDir dir;
    // Not a number, below 1, just past the 8 that the test above uses, empty, with a tail, and the
    // same for the volume.
    for (const std::string setting :
         {"MAGAZINE_SCALE=abc", "MAGAZINE_SCALE=0", "MAGAZINE_SCALE=-2", "MAGAZINE_SCALE=9",
          "MAGAZINE_SCALE=", "MAGAZINE_SCALE=2x", "MAGAZINE_VOLUME=101", "MAGAZINE_VOLUME=loud"}) {
        // Runs the real program from the temporary folder, where each run overwrites err.txt, and
        // with no display named in its environment.
        const std::string cmd = "cd '" + dir.path().string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY MAGAZINE_HOST=window '" +
                                setting + "' '" + KORVANE_BUILD_DIR +
                                "/shell/magazine' >/dev/null 2>err.txt";
        // system gives a wait status, from which the exit code is taken; a program the shell
        // cannot find gives 127, not 2.
        EXPECT_EQ(2, WEXITSTATUS(std::system(cmd.c_str()))) << setting;
        // The message must name the variable at fault: "MAGAZINE_SCALE=2x" is cut at the equals
        // sign to "MAGAZINE_SCALE".
        const std::string name = setting.substr(0, setting.find('='));
        const std::vector<uint8_t> err = dir.read("err.txt");
        const std::string said(err.begin(), err.end());
        EXPECT_NE(std::string::npos, said.find(name + " must be a whole number")) << said;
    }
}

}  // namespace
