// The window host's pointing and gamepads, on SDL's dummy drivers: a click of a mouse that is not
// captured taps the program's target under it (and elsewhere takes the mouse), a game controller
// (SDL's virtual one) steps the mouse in the graphics screens and the arrows in the text screens,
// and drives a whole tour of the magazine.
#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "host/sdl/sdl_host.h"
#include "shell/magazine.h"
#include "tests/support/test_pc.h"

namespace {

using platform::Target;
using platform::TargetRole;

struct Window {
    explicit Window(const host::WindowSettings& settings) {
        window = host::make_sdl_host("magazine", error, settings);
        if (!window) return;
        pc = std::make_unique<platform::Pc>(*window, platform::MachineProfile{}, dir.path(),
                                            std::vector<std::string>{});
    }
    const test_support::DummyDrivers drivers;
    std::string error;
    std::unique_ptr<platform::Host> window;
    test_support::TempDir dir;
    std::unique_ptr<platform::Pc> pc;
};

void mouse_click(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
}

std::string title() {
    for (Uint32 id = 1; id < 256; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return SDL_GetWindowTitle(w);
    return "";
}

TEST(WindowHost, AClickOfAMouseNotCapturedTapsATargetAndElsewhereTakesTheMouse) {
    Window w({.sound = false, .scale = 1});
    ASSERT_TRUE(w.window) << w.error;
    platform::Pc& pc = *w.pc;
    w.window->start(pc);
    pc.vbe_set_mode(0x101);
    const Target item = {100, 100, 200, 200, TargetRole::open, 7};
    pc.publish_targets({&item, 1});
    mouse_click(150, 120);
    pc.wait_retrace();
    const auto tap = pc.take_tap();
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->target.number, 7);
    EXPECT_EQ(tap->x, 150);
    EXPECT_EQ(tap->y, 120);
    EXPECT_EQ(pc.mouse_get_state().buttons, 0) << "a tap is no click of the program's mouse";
    EXPECT_NE(title().find("click in the window to capture"), std::string::npos) << title();

    // A text screen fills the window as it fills the monitor: its 400 lines over 480.
    pc.set_video_mode(3);
    const Target screen = {0, 0, 640, 400, TargetRole::go_on, 0};
    pc.publish_targets({&screen, 1});
    mouse_click(320, 240);
    pc.wait_retrace();
    const auto text_tap = pc.take_tap();
    ASSERT_TRUE(text_tap);
    EXPECT_EQ(text_tap->y, 200);

    pc.publish_targets({&item, 1});
    pc.vbe_set_mode(0x101);
    mouse_click(10, 10);  // on no target: the mouse is taken
    pc.wait_retrace();
    EXPECT_FALSE(pc.take_tap());
    EXPECT_NE(title().find("Ctrl+F10 releases the mouse"), std::string::npos) << title();
    w.window->finish(pc, 0);
}

// A virtual game controller plugged in, whose buttons the test presses.
// SDL passes a controller's input only to a window that has the keyboard, which no window of the
// dummy driver has: these tests let it through.
struct Pad {
    Pad() {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        if (device >= 0) joystick = SDL_JoystickOpen(device);
    }
    ~Pad() {
        if (joystick) SDL_JoystickClose(joystick);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
    }
    void set(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
    }
    void stick_x(int16_t value) {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, value);
    }
    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST(WindowHost, AGameControllerStepsTheMouseInGraphicsAndTheArrowsInText) {
    Window w({.sound = false, .scale = 1});
    ASSERT_TRUE(w.window) << w.error;
    platform::Pc& pc = *w.pc;
    w.window->start(pc);
    Pad pad;
    ASSERT_TRUE(pad.joystick) << SDL_GetError();
    pc.wait_retrace();  // the host opens the controller
    pc.vbe_set_mode(0x101);
    pc.mouse_reset();
    pc.mouse_set_range(0, 0, 400);
    pc.mouse_set_range(1, 0, 400);
    pc.mouse_set_position(100, 100);
    auto press = [&](SDL_GameControllerButton b) {
        pad.set(b, true);
        pc.wait_retrace();
        pad.set(b, false);
        pc.wait_retrace();
    };
    press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(pc.mouse_get_state().x, 102);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(pc.mouse_get_state().y, 102);
    pad.stick_x(-30000);  // the stick past half way is the d-pad
    pc.wait_retrace();
    pad.stick_x(0);
    pc.wait_retrace();
    EXPECT_EQ(pc.mouse_get_state().x, 100);
    pad.set(SDL_CONTROLLER_BUTTON_A, true);
    pc.wait_retrace();
    EXPECT_EQ(pc.mouse_get_state().buttons, 1) << "A is the left button";
    pad.set(SDL_CONTROLLER_BUTTON_A, false);
    for (int i = 0; i < 6; ++i) pc.wait_retrace();
    EXPECT_EQ(pc.mouse_get_state().buttons, 0);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    press(SDL_CONTROLLER_BUTTON_B);
    press(SDL_CONTROLLER_BUTTON_START);

    // In a text screen: the arrows; the keys above came to the BIOS buffer in their order.
    pc.set_video_mode(3);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const uint8_t want[][2] = {{0x3C, 0}, {0x01, 0x1B}, {0x39, ' '}, {0x50, 0}};
    for (const auto& k : want) {
        ASSERT_GT(pc.key_buffer_size(), 0u);
        const platform::KeyPress key = pc.read_key();
        EXPECT_EQ(key.scan, k[0]);
        EXPECT_EQ(key.character, k[1]);
    }
    w.window->finish(pc, 0);
}

// The window host with a virtual controller that a schedule of the tour presses: each step waits
// until the PC shows what it waits for, then holds a button for a few frames.
class PadTour : public platform::Host {
public:
    struct Step {
        const char* what;
        std::function<bool(platform::Pc&)> ready;
        SDL_GameControllerButton button;
    };
    PadTour(platform::Host& window, Pad& pad, std::vector<Step> steps)
        : window_(window), pad_(pad), steps_(std::move(steps)) {}
    void start(platform::Pc& pc) override { window_.start(pc); }
    void retrace(platform::Pc& pc) override {
        step(pc);
        window_.retrace(pc);
    }
    void idle(platform::Pc& pc) override {
        step(pc);
        window_.idle(pc);
    }
    void finish(platform::Pc& pc, int code) override {
        // The end screen waits for a key: B gives it one.
        pad_.set(SDL_CONTROLLER_BUTTON_B, true);
        window_.finish(pc, code);
        pad_.set(SDL_CONTROLLER_BUTTON_B, false);
    }
    size_t done = 0;
    std::string waiting_for() const { return done < steps_.size() ? steps_[done].what : ""; }

private:
    void step(platform::Pc& pc) {
        // A tour stuck on a step ends (the whole tour is about 1500 frames).
        if (pc.frame_count() > 4000) throw platform::HostStop{99, "stuck at " + waiting_for()};
        if (held_) {
            if (pc.frame_count() < held_at_ + 6) return;
            pad_.set(steps_[done].button, false);
            held_ = false;
            ++done;
            quiet_at_ = pc.frame_count();
            return;
        }
        if (done >= steps_.size() || pc.frame_count() < quiet_at_ + 6) return;
        if (!steps_[done].ready(pc)) return;
        pad_.set(steps_[done].button, true);
        held_ = true;
        held_at_ = pc.frame_count();
    }
    platform::Host& window_;
    Pad& pad_;
    std::vector<Step> steps_;
    bool held_ = false;
    uint64_t held_at_ = 0, quiet_at_ = 0;
};

int lit_item(const platform::Pc& pc) {
    if (pc.video_mode() != platform::VideoMode::vesa101 || pc.shown_link()) return -1;
    for (int i = 0; i < 18; ++i) {
        const uint8_t* c = &pc.dac()[3 * (32 + i)];
        if (c[0] == 40 && c[1] == 34 && c[2] == 54) return i;
    }
    return -1;
}

TEST(WindowHost, AGameControllerAloneTakesATourOfTheMagazine) {
    Window w({.sound = false, .scale = 1});
    ASSERT_TRUE(w.window) << w.error;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "kor00" + std::to_string(i) + ".dat";
        std::ifstream in(std::filesystem::path(KORVANE_DATA_DIR) / name, std::ios::binary);
        w.dir.write(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    Pad pad;
    ASSERT_TRUE(pad.joystick) << SDL_GetError();
    // A page of the reader is up and reads the mouse once its fade has ended.
    uint64_t page_since = 0;
    std::optional<platform::PageLink> page;
    auto on_page = [&](uint16_t article, uint16_t number) {
        return [&, article, number](platform::Pc& pc) {
            if (pc.shown_link() != page) {
                page = pc.shown_link();
                page_since = pc.frame_count();
            }
            return page == platform::PageLink{article, number} &&
                   pc.frame_count() > page_since + 80;
        };
    };
    auto at_item = [](int item) {
        return [item](platform::Pc& pc) { return lit_item(pc) == item; };
    };
    auto text_rows = [](platform::Pc& pc) { return pc.video_mode() == platform::VideoMode::text; };
    using B = SDL_GameControllerButton;
    std::vector<PadTour::Step> steps = {
        {"the intro", text_rows, B(SDL_CONTROLLER_BUTTON_START)},
        {"the menu", at_item(0), B(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
        {"item 2 lit", at_item(1), B(SDL_CONTROLLER_BUTTON_A)},
        {"its first page", on_page(2, 1), B(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
        {"the next button lit", [](platform::Pc& pc) { return pc.dac()[3 * 254 + 2] == 47; },
         B(SDL_CONTROLLER_BUTTON_A)},
        {"its second page", on_page(2, 2), B(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
        // The leave button: Esc (B) would leave too, but stay in the BIOS's buffer for the vote
        // form to read, as a key pressed in the graphics screens does.
        {"the leave button lit", [](platform::Pc& pc) { return pc.dac()[3 * 255 + 2] == 47; },
         B(SDL_CONTROLLER_BUTTON_A)},
        {"back in the menu", at_item(1), B(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)},
    };
    for (int i = 1; i < 9; ++i)
        steps.push_back({"down the menu", at_item(i), B(SDL_CONTROLLER_BUTTON_DPAD_DOWN)});
    steps.insert(
        steps.end(),
        {
            {"the vote item lit", at_item(9), B(SDL_CONTROLLER_BUTTON_A)},
            {"the vote form", text_rows, B(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
            {"the cursor a row down", [](platform::Pc& pc) { return pc.cursor_row() == 6; },
             B(SDL_CONTROLLER_BUTTON_B)},
            {"the sender entry", [](platform::Pc& pc) { return pc.cursor_row() < 5; },
             B(SDL_CONTROLLER_BUTTON_B)},
            {"the menu again", at_item(9), B(SDL_CONTROLLER_BUTTON_B)},
        });
    PadTour tour(*w.window, pad, steps);
    platform::Pc pc(tour, platform::MachineProfile{}, w.dir.path(), {});
    std::vector<std::optional<platform::PageLink>> pages;
    const host::RunEnd end = host::run_on(pc, tour, &shell::run_magazine);
    EXPECT_EQ(end.code, 0) << end.message;
    EXPECT_EQ(tour.done, steps.size()) << "stopped waiting for " << tour.waiting_for();
}

}  // namespace
