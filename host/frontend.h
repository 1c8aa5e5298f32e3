// The front end of the hosts a person sits at, the window and the browser: the timing of their
// input, when the picture is drawn again, pacing to the monitor's rate and the wait at the end
// screen. Each host keeps what is its own: its events, showing a picture, sleeping and its audio
// clock. How a picture is made is host/screen.h's.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/screen.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"

namespace platform {
class Pc;
}

namespace host {

// A person's input lasts long enough for the programs to see it, in frames of the monitor: the
// menu reads the keyboard and the mouse every second frame, so a click held less than four
// frames or a key tapped in less than three could fall between its reads.
constexpr uint64_t MIN_CLICK_FRAMES = 4;
constexpr uint64_t MIN_KEY_FRAMES = 3;

// What a host's own key does; it never reaches the program.
enum class HostAction { fullscreen, screenshot, record, release_mouse, mute, quieter, louder };

// A host key: Ctrl or Alt held (either of its two keys) and a key of the PC's keyboard.
struct HostKey {
    enum Modifier : uint8_t { ctrl, alt } modifier;
    platform::KeyCode key;
    HostAction action;
};

// The window host's keys, as its --help lists them (host/run.cpp). The browser's page takes the
// two of them it has itself, where the browser lets a page act on a key.
inline constexpr HostKey WINDOW_KEYS[] = {
    {HostKey::alt, {platform::SCAN_ENTER, false}, HostAction::fullscreen},
    {HostKey::alt, {platform::SCAN_ENTER, true}, HostAction::fullscreen},  // the keypad's
    {HostKey::ctrl, {platform::SCAN_F5, false}, HostAction::screenshot},
    {HostKey::ctrl, {platform::SCAN_F6, false}, HostAction::record},
    {HostKey::ctrl, {platform::SCAN_F9, false}, HostAction::mute},
    {HostKey::ctrl, {platform::SCAN_F10, false}, HostAction::release_mouse},
    {HostKey::ctrl, {platform::SCAN_F11, false}, HostAction::quieter},
    {HostKey::ctrl, {platform::SCAN_F12, false}, HostAction::louder},
};

// A gamepad's buttons, as both hosts name them (SDL's game controller, the browser's standard
// gamepad): the d-pad (or the stick), A, B, Start and the two shoulder buttons.
enum class PadButton { up, down, left, right, a, b, start, shoulder_left, shoulder_right };
constexpr int PAD_BUTTONS = 9;

// What the screen on display offers, as its targets tell: the page shows its keys and its text
// field by it.
enum class ScreenKind { other, intro, menu, reader, form };
ScreenKind screen_kind(const platform::Pc& pc);

// Input from every source a person uses reaches the PC here, at the moment the host takes it
// from its source: a key let go within MIN_KEY_FRAMES of going down stays down until then (and
// until the next key goes down), a click lasts MIN_CLICK_FRAMES, and a host key acts once and is
// taken whole, its repeats and its release too.
class Input {
public:
    explicit Input(std::span<const HostKey> host_keys = {}) : host_keys_(host_keys) {}

    // Whether the input reaches the program. Not while a script drives it, nor once the program
    // has ended; keys still count for key_went_down and host keys still act.
    void deliver(bool on) { deliver_ = on; }

    // A key of the PC's keyboard, with the Ctrl and Alt the host sees held (make 0: a key the PC
    // lacks, which reaches no program but is still a key). Returns a host key's action.
    std::optional<HostAction> key(platform::Pc& pc, platform::KeyCode key, bool down,
                                  platform::Modifiers held = {});
    // The key, and Shift where it needs it, that types a character.
    void character(platform::Pc& pc, char ch, bool down);
    // Motion of the mouse in mickeys, or in pixels of the 640-pixel-wide picture (the driver
    // counts two mickeys a pixel down; the fractions of a mickey carry over).
    void mouse_motion(platform::Pc& pc, int dx_mickeys, int dy_mickeys);
    void pointer_motion(platform::Pc& pc, double dx_pixels, double dy_pixels);
    // Button 0 left, 1 right.
    void button(platform::Pc& pc, int button, bool down);
    // A tap, or a click of a mouse that is not captured, at (x, y) of the picture shown
    // width x height pixels large: on one of the program's targets it taps it (platform/host.h).
    // False when it hits none.
    bool tap(platform::Pc& pc, double x, double y, double width, double height);
    // A swipe across a reader page: toward the left turns to the next page, toward the right
    // back, as a tap on that button does. False where the screen has no such button.
    bool swipe(platform::Pc& pc, bool toward_left);
    // A gamepad's button. In the graphics screens the d-pad moves the mouse a little (the
    // menu's highlight and the reader's buttons follow it one step a move), A is the left
    // button, and the shoulder buttons step through the songs F1..F7; in the text screens the
    // d-pad is the arrow keys and A taps what the screen waits for (the intro) or else asks the
    // host for its text entry (true). B is Esc, Start the space bar, everywhere. A d-pad held
    // repeats.
    bool pad(platform::Pc& pc, PadButton button, bool down);
    // Every button held goes up (after its shortest click), as when the pointer leaves.
    void release_buttons();

    // At each retrace, after the host has given its events: lets go of the keys and buttons that
    // have been held long enough.
    void settle(platform::Pc& pc);

    // Whether a key (no host key) went down since the last call.
    bool key_went_down();

private:
    void send(platform::Pc& pc, platform::KeyCode key, bool down);
    void send_releases(platform::Pc& pc, uint64_t up_to_frame);
    void settle_buttons(platform::Pc& pc);
    static size_t index(platform::KeyCode key) { return key.make | (key.extended ? 0x80u : 0u); }

    std::span<const HostKey> host_keys_;
    bool deliver_ = true;
    bool key_went_down_ = false;
    std::array<bool, 256> taken_{};           // host keys held down
    std::array<uint64_t, 256> pressed_at_{};  // the frame each key last went down
    struct Release {
        platform::KeyCode key;
        uint64_t due;  // the frame it is let go at
    };
    std::vector<Release> releases_;  // keys let go too soon, in the order they were let go
    uint16_t buttons_ = 0;
    uint64_t clicked_at_[2] = {0, 0};
    bool release_pending_[2] = {false, false};
    double fraction_x_ = 0, fraction_y_ = 0;
    void pad_step(platform::Pc& pc, PadButton direction);
    void press(platform::Pc& pc, platform::KeyCode key);
    std::array<uint64_t, 4> pad_held_since_{};  // the frame each direction went down; 0: up
    std::array<uint64_t, 4> pad_stepped_at_{};
    int song_ = 0;  // the song the shoulder buttons last chose, 0 for F1
};

// Time as the host's clock gives it, from any start.
using Nanoseconds = std::chrono::nanoseconds;

// When the next frame is due: one frame of the monitor after the last, by the host's clock. A
// host that fell behind by more than a few frames (a loaded machine, a hidden page) starts again
// from now instead of hurrying to catch up.
class Pacer {
public:
    void start(Nanoseconds now) { next_ = now; }
    // How long to wait from now for the next frame, at the monitor's rate (0 when it is due).
    Nanoseconds wait(Nanoseconds now, int refresh_hz);

private:
    Nanoseconds next_{0};
};

// The front end of a host with a screen and a clock of its own.
class Frontend {
public:
    // What is the host's own.
    class Parts {
    public:
        virtual ~Parts() = default;
        // Gives the events that came to the front end's input.
        virtual void poll(platform::Pc& pc) = 0;
        virtual void show(const Image& picture) = 0;
        virtual Nanoseconds now() = 0;
        // Also for no time at all: the browser's page has its turn then.
        virtual void sleep(Nanoseconds time) = 0;
    };

    Frontend(Parts& parts, std::span<const HostKey> host_keys) : input(host_keys), parts_(parts) {}

    Input input;

    // The program starts: frames are paced from now.
    void start() { pacer_.start(parts_.now()); }
    // The host's events, then what has been held long enough let go.
    void take_input(platform::Pc& pc);
    // Shows the picture of this frame unless it is the one on show (a text screen's blink and
    // cursor go by the frame). An idle screen costs next to nothing.
    void present(platform::Pc& pc, uint64_t frame);
    void present(platform::Pc& pc);
    // The next present shows the picture even if unchanged (a window shown again, resized).
    void repaint() { repaint_ = true; }
    // Waits until the next frame is due.
    void pace(platform::Pc& pc);
    // A text screen with something on it (the end screen) stays up after the program has ended,
    // as it stayed on the PC's monitor, until a key goes down; the monitor's own frames keep the
    // cursor blinking. Input no longer reaches the program.
    void wait_at_end(platform::Pc& pc);

private:
    Parts& parts_;
    Pacer pacer_;
    Image image_;
    std::vector<uint8_t> shown_, state_;  // what the picture last shown was made of
    bool repaint_ = true;
};

}  // namespace host
