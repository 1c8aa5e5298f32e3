/*
 * Turns a person's keys, mouse and gamepad into input the emulated PC sees for long enough, and
 * decides when a picture is redrawn and how long to wait for the next frame. Presses take effect
 * at once, while a release that comes too early waits for a later frame. Input::settle must
 * therefore run at each retrace after the host's events, as Frontend::take_input does; without it
 * a key tapped quickly would stay down until another is pressed.
 */
#include "host/frontend.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "host/screen.h"
#include "platform/pc.h"

namespace host {

namespace {

constexpr platform::KeyCode SHIFT = {platform::SCAN_SHIFT, false};

}  // namespace

std::optional<HostAction> Input::key(platform::Pc& pc, platform::KeyCode key, bool down,
                                     platform::Modifiers held) {
    const size_t i = index(key);
    if (key.make != 0) {
        // This test comes before the search for host keys, so a key taken with Ctrl or Alt stays
        // taken until its own release, even if the modifier is let go first.
        if (taken_[i]) {
            // A host key's repeat, or its release.
            if (!down) taken_[i] = false;
            return std::nullopt;
        }
        for (const HostKey& k : host_keys_) {
            if (down && k.key == key && (k.modifier == HostKey::ctrl ? held.ctrl : held.alt)) {
                taken_[i] = true;
                return k.action;
            }
        }
    }
    // Set after the host keys have returned, so they do not count, and before the make 0 test, so
    // a key the PC lacks does.
    if (down) key_went_down_ = true;
    if (key.make == 0) return std::nullopt;
    const uint64_t now = pc.frame_count();
    if (down) {
        // The keys let go before go up first, so that the PC sees the keys in their order.
        send_releases(pc, std::numeric_limits<uint64_t>::max());
        pressed_at_[i] = now;
        send(pc, key, true);
    } else if (!releases_.empty() || now < pressed_at_[i] + MIN_KEY_FRAMES) {
        // A key down at frame 10 and up at 11 is due at 13. A release also queues behind those
        // already waiting, with a frame no earlier than theirs, so send_releases can stop at the
        // first one not yet due.
        const uint64_t due = pressed_at_[i] + MIN_KEY_FRAMES;
        releases_.push_back({key, releases_.empty() ? due : std::max(due, releases_.back().due)});
    } else {
        send(pc, key, false);
    }
    return std::nullopt;
}

// A character without a key is dropped. Shift goes down before the key and up after it; key()
// keeps that order even when the key's own release is held back.
void Input::character(platform::Pc& pc, char ch, bool down) {
    const std::optional<platform::TypedKey> typed = platform::key_for_character(ch);
    if (!typed) return;
    if (down && typed->shift) key(pc, SHIFT, true);
    key(pc, typed->key, down);
    if (!down && typed->shift) key(pc, SHIFT, false);
}

void Input::mouse_motion(platform::Pc& pc, int dx_mickeys, int dy_mickeys) {
    if (deliver_) pc.mouse_motion(dx_mickeys, dy_mickeys);
}

// Only whole mickeys are sent. The cast cuts toward zero and the rest, with its sign, stays for
// the next call: two moves of 0.3 pixels down make 0.6, which sends nothing, then 1.2, which sends
// 1 and keeps 0.2.
void Input::pointer_motion(platform::Pc& pc, double dx_pixels, double dy_pixels) {
    if (!deliver_) return;
    fraction_x_ += dx_pixels;
    fraction_y_ += dy_pixels * 2;
    const int mx = static_cast<int>(fraction_x_), my = static_cast<int>(fraction_y_);
    fraction_x_ -= mx;
    fraction_y_ -= my;
    if (mx || my) pc.mouse_motion(mx, my);
}

// A release is only marked here; settle_buttons carries it out once the click is old enough.
// Pressed at frame 100 and let go at 101, the button goes up at 104. A new press before then
// cancels the waiting release.
void Input::button(platform::Pc& pc, int button, bool down) {
    if (button < 0 || button > 1) return;
    if (down) {
        buttons_ |= static_cast<uint16_t>(1 << button);
        clicked_at_[button] = pc.frame_count();
        release_pending_[button] = false;
    } else {
        release_pending_[button] = true;
    }
    settle_buttons(pc);
}

bool Input::tap(platform::Pc& pc, double x, double y, double width, double height) {
    return deliver_ && tap_picture(pc, x, y, width, height);
}

bool Input::swipe(platform::Pc& pc, bool toward_left) {
    if (!deliver_) return false;
    const platform::TargetRole role =
        toward_left ? platform::TargetRole::next : platform::TargetRole::previous;
    for (const platform::Target& t : pc.targets())
        if (t.role == role)
            return pc.tap(static_cast<uint16_t>((t.x0 + t.x1) / 2),
                          static_cast<uint16_t>((t.y0 + t.y1) / 2));
    return false;
}

namespace {

constexpr platform::KeyCode ESC = {0x01, false}, SPACE = {0x39, false};
constexpr platform::KeyCode F1 = {0x3B, false};
constexpr int SONGS = 7;
// Up, down, left, right: the arrow keys, and a mouse motion (in mickeys: two a pixel down) that
// the menu and the reader take as one step.
constexpr platform::KeyCode ARROWS[4] = {{0x48, true}, {0x50, true}, {0x4B, true}, {0x4D, true}};
// The rows here and in ARROWS follow the order of PadButton's first four values, which pad_step
// uses as the index.
constexpr int STEP_MICKEYS[4][2] = {{0, -4}, {0, 4}, {-2, 0}, {2, 0}};
// A d-pad held repeats its step after this many frames, then every few frames.
constexpr uint64_t REPEAT_AFTER = 24, REPEAT_EVERY = 6;

}  // namespace

void Input::press(platform::Pc& pc, platform::KeyCode k) {
    key(pc, k, true);
    key(pc, k, false);  // held until the program has had frames enough to see it
}

void Input::pad_step(platform::Pc& pc, PadButton direction) {
    const int d = static_cast<int>(direction);
    pad_stepped_at_[d] = pc.frame_count();
    if (pc.video_mode() == platform::VideoMode::text) press(pc, ARROWS[d]);
    else mouse_motion(pc, STEP_MICKEYS[d][0], STEP_MICKEYS[d][1]);
}

bool Input::pad(platform::Pc& pc, PadButton button, bool down) {
    const bool text = pc.video_mode() == platform::VideoMode::text;
    switch (button) {
        case PadButton::up:
        case PadButton::down:
        case PadButton::left:
        case PadButton::right: {
            const int d = static_cast<int>(button);
            // Frame 0 is stored as 1, because 0 stands for a direction that is up.
            pad_held_since_[d] = down ? std::max<uint64_t>(1, pc.frame_count()) : 0;
            if (down) pad_step(pc, button);
            return false;
        }
        case PadButton::a:
            if (!down || !text) {  // let go in any screen, as a screen may change under it
                this->button(pc, 0, down);
                return false;
            }
            for (const platform::Target& t : pc.targets())
                if (t.role == platform::TargetRole::go_on) {
                    pc.tap(t.x0, t.y0);
                    return false;
                }
            return true;
        case PadButton::b:
            if (down) press(pc, ESC);
            return false;
        case PadButton::start:
            if (down) press(pc, SPACE);
            return false;
        case PadButton::shoulder_left:
        case PadButton::shoulder_right:
            if (!down || text) return false;
            // Adding SONGS - 1 steps back without going below zero: from 0 the left button gives 6
            // (F7), the right one 1 (F2).
            song_ = (song_ + (button == PadButton::shoulder_right ? 1 : SONGS - 1)) % SONGS;
            press(pc, {static_cast<uint8_t>(F1.make + song_), false});
            return false;
    }
    return false;
}

void Input::release_buttons() {
    for (int b = 0; b < 2; ++b) release_pending_[b] = (buttons_ >> b) & 1;
}

void Input::settle(platform::Pc& pc) {
    send_releases(pc, pc.frame_count());
    settle_buttons(pc);
    const uint64_t now = pc.frame_count();
    // Settled at every frame, a direction held from frame 100 steps then, at 124, and at 130, 136
    // and so on.
    for (int d = 0; d < 4; ++d)
        if (pad_held_since_[d] && now >= pad_held_since_[d] + REPEAT_AFTER &&
            now >= pad_stepped_at_[d] + REPEAT_EVERY)
            pad_step(pc, static_cast<PadButton>(d));
}

ScreenKind screen_kind(const platform::Pc& pc) {
    using platform::TargetRole;
    for (const platform::Target& t : pc.targets()) {
        switch (t.role) {
            case TargetRole::go_on: return ScreenKind::intro;
            case TargetRole::open: return ScreenKind::menu;
            case TargetRole::previous:
            case TargetRole::next:
            case TargetRole::leave: return ScreenKind::reader;
            case TargetRole::text: return ScreenKind::form;
        }
    }
    return ScreenKind::other;
}

bool Input::key_went_down() { return std::exchange(key_went_down_, false); }

void Input::send(platform::Pc& pc, platform::KeyCode key, bool down) {
    // Without delivery only the sending stops; key() still records frames and queues releases.
    if (deliver_) platform::send_key(pc, key, down);
}

void Input::send_releases(platform::Pc& pc, uint64_t up_to_frame) {
    size_t n = 0;
    for (; n < releases_.size() && releases_[n].due <= up_to_frame; ++n)
        send(pc, releases_[n].key, false);
    releases_.erase(releases_.begin(), releases_.begin() + static_cast<ptrdiff_t>(n));
}

void Input::settle_buttons(platform::Pc& pc) {
    for (int b = 0; b < 2; ++b) {
        if (release_pending_[b] && pc.frame_count() >= clicked_at_[b] + MIN_CLICK_FRAMES) {
            release_pending_[b] = false;
            buttons_ &= static_cast<uint16_t>(~(1u << b));
        }
    }
    if (deliver_) pc.mouse_buttons(buttons_);
}

Nanoseconds Pacer::wait(Nanoseconds now, int refresh_hz) {
    using namespace std::chrono_literals;
    // The due time moves on from the last due time, not from now, so a late wake-up shortens the
    // next wait instead of shifting all later frames. A host 30 ms behind gets waits of 0 until it
    // has caught up; beyond 100 ms the lag is dropped.
    next_ += Nanoseconds(1s) / refresh_hz;
    if (next_ < now - 100ms) next_ = now;  // fell behind
    return std::max(next_ - now, Nanoseconds(0));
}

void Frontend::take_input(platform::Pc& pc) {
    parts_.poll(pc);
    input.settle(pc);
}

void Frontend::present(platform::Pc& pc) { present(pc, pc.frame_count()); }

void Frontend::present(platform::Pc& pc, uint64_t frame) {
    // The signature has to differ whenever the picture would, or the change is not shown.
    screen_signature(pc, frame, state_);
    if (!repaint_ && state_ == shown_) return;
    repaint_ = false;
    shown_.swap(state_);
    render_screen(pc, image_, frame);
    parts_.show(image_);
}

void Frontend::pace(platform::Pc& pc) { parts_.sleep(pacer_.wait(parts_.now(), pc.refresh_hz())); }

void Frontend::wait_at_end(platform::Pc& pc) {
    input.deliver(false);
    if (!text_left_on_screen(pc)) return;
    input.key_went_down();  // only a key from now on ends the wait
    // The PC is stopped: the frames are the monitor's own, at the text modes' 70 Hz.
    for (uint64_t frame = pc.frame_count();; ++frame) {
        parts_.poll(pc);
        if (input.key_went_down()) return;
        // The loop passes its own frame number, as the stopped PC's count would stay the same and
        // the cursor would not blink.
        present(pc, frame);
        parts_.sleep(Nanoseconds(std::chrono::seconds(1)) / 70);
    }
}

}  // namespace host
