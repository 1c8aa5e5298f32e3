#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "host/frame_audio.h"
#include "host/screen.h"
#include "host/wav.h"
#include "platform/keyboard.h"
#include "platform/pc.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The sound libraries below SDL print their own complaints while SDL probes for a device; the
// user is told once, in our words, instead. Holds stderr on /dev/null while it lives.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// SDL's scan codes (USB usage ids) to the PC's set-1 make codes; extended keys send E0h first.
platform::KeyCode set1_code(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return {letters[sc - SDL_SCANCODE_A], false};
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return {static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1)), false};
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return {static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)), false};
    switch (sc) {
        case SDL_SCANCODE_RETURN: return {0x1C, false};
        case SDL_SCANCODE_ESCAPE: return {0x01, false};
        case SDL_SCANCODE_BACKSPACE: return {0x0E, false};
        case SDL_SCANCODE_TAB: return {0x0F, false};
        case SDL_SCANCODE_SPACE: return {0x39, false};
        case SDL_SCANCODE_MINUS: return {0x0C, false};
        case SDL_SCANCODE_EQUALS: return {0x0D, false};
        case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false};
        case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false};
        case SDL_SCANCODE_BACKSLASH: return {0x2B, false};
        case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, false};
        case SDL_SCANCODE_SEMICOLON: return {0x27, false};
        case SDL_SCANCODE_APOSTROPHE: return {0x28, false};
        case SDL_SCANCODE_GRAVE: return {0x29, false};
        case SDL_SCANCODE_COMMA: return {0x33, false};
        case SDL_SCANCODE_PERIOD: return {0x34, false};
        case SDL_SCANCODE_SLASH: return {0x35, false};
        case SDL_SCANCODE_CAPSLOCK: return {0x3A, false};
        case SDL_SCANCODE_F11: return {0x57, false};
        case SDL_SCANCODE_F12: return {0x58, false};
        case SDL_SCANCODE_LSHIFT: return {0x2A, false};
        case SDL_SCANCODE_RSHIFT: return {0x36, false};
        case SDL_SCANCODE_LCTRL: return {0x1D, false};
        case SDL_SCANCODE_RCTRL: return {0x1D, true};
        case SDL_SCANCODE_LALT: return {0x38, false};
        case SDL_SCANCODE_RALT: return {0x38, true};
        case SDL_SCANCODE_SCROLLLOCK: return {0x46, false};
        case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, false};
        case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false};
        case SDL_SCANCODE_KP_MINUS: return {0x4A, false};
        case SDL_SCANCODE_KP_PLUS: return {0x4E, false};
        case SDL_SCANCODE_KP_7: return {0x47, false};
        case SDL_SCANCODE_KP_8: return {0x48, false};
        case SDL_SCANCODE_KP_9: return {0x49, false};
        case SDL_SCANCODE_KP_4: return {0x4B, false};
        case SDL_SCANCODE_KP_5: return {0x4C, false};
        case SDL_SCANCODE_KP_6: return {0x4D, false};
        case SDL_SCANCODE_KP_1: return {0x4F, false};
        case SDL_SCANCODE_KP_2: return {0x50, false};
        case SDL_SCANCODE_KP_3: return {0x51, false};
        case SDL_SCANCODE_KP_0: return {0x52, false};
        case SDL_SCANCODE_KP_PERIOD: return {0x53, false};
        case SDL_SCANCODE_KP_ENTER: return {0x1C, true};
        case SDL_SCANCODE_KP_DIVIDE: return {0x35, true};
        case SDL_SCANCODE_HOME: return {0x47, true};
        case SDL_SCANCODE_UP: return {0x48, true};
        case SDL_SCANCODE_PAGEUP: return {0x49, true};
        case SDL_SCANCODE_LEFT: return {0x4B, true};
        case SDL_SCANCODE_RIGHT: return {0x4D, true};
        case SDL_SCANCODE_END: return {0x4F, true};
        case SDL_SCANCODE_DOWN: return {0x50, true};
        case SDL_SCANCODE_PAGEDOWN: return {0x51, true};
        case SDL_SCANCODE_INSERT: return {0x52, true};
        case SDL_SCANCODE_DELETE: return {0x53, true};
        default: return {0, false};
    }
}

class SdlHost : public platform::Host {
public:
    SdlHost(std::string name, SDL_Window* window, SDL_Renderer* renderer)
        : name_(std::move(name)), window_(window), renderer_(renderer) {}

    ~SdlHost() override {
        close_audio();
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void start(platform::Pc& pc) override {
        pc_ = &pc;
        SDL_AudioSpec want{}, have{};
        want.freq = platform::AUDIO_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlHost::audio_callback;
        want.userdata = this;
        {
            QuietStderr quiet;
            audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        }
        if (audio_ == 0) {
            std::cerr << name_ << ": no audio device (" << SDL_GetError() << "); running silent\n";
        } else {
            SDL_PauseAudioDevice(audio_, 0);
        }
        next_frame_ = Clock::now();
    }

    void retrace(platform::Pc& pc) override {
        pump(pc, false);
        release_buttons(pc);
        pc.mouse_buttons(buttons_);
        present(pc);
        if (audio_ == 0) advance_silent(pc);
        drain_recording();
        pace(pc);
    }

    void terminal(std::string_view text) override { std::cout << text << std::flush; }

    void finish(platform::Pc& pc, int) override {
        close_audio();
        stop_recording();
        // A text screen with something on it stays up, as it stayed on the PC's monitor, until a
        // key is pressed or the window is closed.
        if (quit_ || pc.video_mode() != platform::VideoMode::text || blank_text(pc)) return;
        try {
            // The PC is stopped; the monitor's own frames keep the cursor blinking.
            for (uint64_t frame = pc.frame_count();; ++frame) {
                if (pump(pc, true)) return;
                present(pc, frame);
                SDL_Delay(1000 / 70);
            }
        } catch (const platform::HostStop&) {
        }
    }

private:
    static bool blank_text(platform::Pc& pc) {
        const uint8_t* t = pc.text_memory();
        for (int i = 0; i < pc.text_rows() * 80; ++i)
            if (t[2 * i] != ' ' && t[2 * i] != 0) return false;
        return true;
    }

    static void audio_callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlHost*>(user);
        auto* out = reinterpret_cast<int16_t*>(stream);
        const size_t frames = static_cast<size_t>(len) / 4;
        self->pc_->render_audio(out, frames);
        if (self->recording_.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> lock(self->record_lock_);
            self->record_buffer_.insert(self->record_buffer_.end(), out, out + 2 * frames);
        }
    }

    void close_audio() {
        if (audio_ != 0) {
            SDL_CloseAudioDevice(audio_);
            audio_ = 0;
        }
    }

    // Without a device the emulated time still moves by one frame each retrace.
    void advance_silent(platform::Pc& pc) {
        silent_.advance(pc);
        if (recording_) record_buffer_.insert(record_buffer_.end(), silent_.samples().begin(), silent_.samples().end());
    }

    void pace(platform::Pc& pc) {
        next_frame_ += std::chrono::microseconds(1000000 / pc.refresh_hz());
        const auto now = Clock::now();
        if (next_frame_ < now - std::chrono::milliseconds(100)) next_frame_ = now;  // fell behind
        std::this_thread::sleep_until(next_frame_);
    }

    // Delivers the window's events. Returns true when a key was pressed (for finish).
    bool pump(platform::Pc& pc, bool any_key_ends) {
        SDL_Event e;
        bool key_pressed = false;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    quit_ = true;
                    throw platform::HostStop{0, ""};
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const bool down = e.type == SDL_KEYDOWN;
                    const SDL_Keymod mod = static_cast<SDL_Keymod>(e.key.keysym.mod);
                    const SDL_Scancode sc = e.key.keysym.scancode;
                    // A host key is taken whole: it acts once however long it is held, and
                    // neither its repeats nor its release reach the PC.
                    if (down && taken_.count(sc)) break;
                    if (down && host_key(pc, sc, mod)) {
                        taken_.insert(sc);
                        break;
                    }
                    if (!down && taken_.erase(sc)) break;
                    if (any_key_ends && down) key_pressed = true;
                    platform::KeyCode code = set1_code(sc);
                    if (code.make != 0 && !any_key_ends) platform::send_key(pc, code, down);
                    break;
                }
                case SDL_MOUSEMOTION:
                    if (!any_key_ends) mouse_move(pc, e.motion.xrel, e.motion.yrel);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (e.type == SDL_MOUSEBUTTONDOWN && !captured_) {
                        capture(true);  // the first click takes the mouse; it is not a click
                        break;
                    }
                    const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
                    if (b < 0) break;
                    if (e.type == SDL_MOUSEBUTTONDOWN) {
                        buttons_ |= static_cast<uint16_t>(1 << b);
                        pressed_at_[b] = pc.frame_count();
                        release_pending_[b] = false;
                    } else {
                        release_pending_[b] = true;
                    }
                    release_buttons(pc);
                    if (!any_key_ends) pc.mouse_buttons(buttons_);
                    break;
                }
                case SDL_WINDOWEVENT: repaint_ = true; break;
                case SDL_AUDIODEVICEREMOVED:
                    if (audio_ != 0 && e.adevice.which == audio_ && !e.adevice.iscapture) {
                        std::cerr << name_ << ": the audio device is gone; running silent\n";
                        close_audio();
                    }
                    break;
                default: break;
            }
        }
        return key_pressed;
    }

    // A click is held for at least a few frames, so that a program that polls the mouse every
    // other frame sees even the quickest click.
    void release_buttons(platform::Pc& pc) {
        for (int b = 0; b < 2; ++b) {
            if (release_pending_[b] && pc.frame_count() >= pressed_at_[b] + MIN_CLICK_FRAMES) {
                release_pending_[b] = false;
                buttons_ &= static_cast<uint16_t>(~(1u << b));
            }
        }
    }

    void mouse_move(platform::Pc& pc, int dx, int dy) {
        // Window pixels to mickeys of the emulated mouse at the picture's scale.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const double scale = std::max(1.0, std::min(w / 640.0, h / 480.0));
        frac_x_ += dx / scale;
        frac_y_ += dy / scale * 2;  // the driver counts two mickeys per pixel down
        const int mx = static_cast<int>(frac_x_), my = static_cast<int>(frac_y_);
        frac_x_ -= mx;
        frac_y_ -= my;
        if (mx || my) pc.mouse_motion(mx, my);
    }

    void capture(bool on) {
        captured_ = on;
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    }

    bool host_key(platform::Pc& pc, SDL_Scancode sc, SDL_Keymod mod) {
        if ((mod & KMOD_ALT) && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) {
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            repaint_ = true;
            capture(fullscreen_);
            return true;
        }
        if (!(mod & KMOD_CTRL)) return false;
        if (sc == SDL_SCANCODE_F5) {
            Image image;
            render_screen(pc, image);
            const std::string name = stamp_name("png");
            if (write_png(name, image)) std::cerr << name_ << ": screenshot " << name << "\n";
            return true;
        }
        if (sc == SDL_SCANCODE_F6) {
            if (recording_) stop_recording();
            else start_recording();
            return true;
        }
        if (sc == SDL_SCANCODE_F10) {
            if (!fullscreen_) capture(false);
            return true;
        }
        return false;
    }

    static std::string stamp_name(const char* extension) {
        char buf[64];
        std::time_t t = std::time(nullptr);
        std::strftime(buf, sizeof buf, "korvane-%Y%m%d-%H%M%S", std::localtime(&t));
        return std::string(buf) + "." + extension;
    }

    void start_recording() {
        const std::string name = stamp_name("wav");
        wav_ = std::make_unique<WavWriter>(name, platform::AUDIO_RATE);
        if (!wav_->ok()) {
            wav_.reset();
            return;
        }
        std::cerr << name_ << ": recording the sound to " << name << "\n";
        recording_ = true;
    }

    void stop_recording() {
        if (!recording_) return;
        recording_ = false;
        drain_recording();
        wav_.reset();
        std::cerr << name_ << ": recording stopped\n";
    }

    void drain_recording() {
        if (!wav_) return;
        std::vector<int16_t> samples;
        {
            std::lock_guard<std::mutex> lock(record_lock_);
            samples.swap(record_buffer_);
        }
        wav_->write(samples.data(), samples.size() / 2);
    }

    // What the picture is made of: mode, cursor, blink phase, DAC and the screen's memory.
    void screen_state(platform::Pc& pc, uint64_t f, std::vector<uint8_t>& out) {
        out.clear();
        // The blink phases matter only to the text modes (cursor, blinking cells): a still
        // graphics screen must stay undrawn.
        if (pc.video_mode() != platform::VideoMode::text) f = 0;
        const uint8_t head[] = {static_cast<uint8_t>(pc.video_mode()), static_cast<uint8_t>(pc.text_rows()),
                                pc.cursor_row(), pc.cursor_column(), pc.cursor_visible(), pc.cursor_start(),
                                pc.cursor_end(), static_cast<uint8_t>((f / 8) % 2), static_cast<uint8_t>((f / 16) % 2)};
        out.insert(out.end(), head, head + sizeof head);
        if (pc.video_mode() == platform::VideoMode::text) {
            out.insert(out.end(), pc.text_memory(), pc.text_memory() + platform::TEXT_MEMORY_BYTES);
            return;
        }
        out.insert(out.end(), pc.dac().begin(), pc.dac().end());
        const size_t bytes = pc.video_mode() == platform::VideoMode::vga13 ? 64000 : 307200;
        out.insert(out.end(), pc.video_memory(), pc.video_memory() + bytes);
    }

    void present(platform::Pc& pc) { present(pc, pc.frame_count()); }

    void present(platform::Pc& pc, uint64_t frame) {
        // An unchanged screen is not drawn or sent again: an idle screen costs next to nothing.
        screen_state(pc, frame, state_);
        if (!repaint_ && state_ == shown_) return;
        repaint_ = false;
        shown_.swap(state_);
        render_screen(pc, image_, frame);
        if (!texture_ || texture_w_ != image_.width || texture_h_ != image_.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                         image_.width, image_.height);
            texture_w_ = image_.width;
            texture_h_ = image_.height;
        }
        SDL_UpdateTexture(texture_, nullptr, image_.rgb.data(), image_.width * 3);
        // Every mode fills a 4:3 picture, as on the PC's monitor; integer scale where it fits.
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        int pw = std::min(w, h * 4 / 3), ph = pw * 3 / 4;
        if (pw >= 640 && ph >= 480) {
            const int k = std::min(pw / 640, ph / 480);
            pw = 640 * k;
            ph = 480 * k;
        }
        SDL_Rect dst{(w - pw) / 2, (h - ph) / 2, pw, ph};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }

    std::string name_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;
    Image image_;
    platform::Pc* pc_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    Clock::time_point next_frame_;
    FrameAudio silent_;
    bool fullscreen_ = false, captured_ = false, quit_ = false, repaint_ = true;
    std::vector<uint8_t> shown_, state_;  // what the picture last presented was made of
    std::set<SDL_Scancode> taken_;        // host keys held down
    static constexpr uint64_t MIN_CLICK_FRAMES = 4;
    uint16_t buttons_ = 0;
    uint64_t pressed_at_[2] = {0, 0};
    bool release_pending_[2] = {false, false};
    double frac_x_ = 0, frac_y_ = 0;
    std::atomic<bool> recording_{false};
    std::mutex record_lock_;
    std::vector<int16_t> record_buffer_;
    std::unique_ptr<WavWriter> wav_;
};

}  // namespace

std::unique_ptr<platform::Host> make_sdl_host(const std::string& program_name, std::string& error) {
    int init;
    {
        QuietStderr quiet;
        init = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS);
    }
    if (init != 0) {
        // Try again without sound: no audio system must not keep the window from opening.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = SDL_GetError();
            return nullptr;
        }
    }
    // A video driver that draws nowhere (SDL falls back to one without X or Wayland) is no
    // display for a user, unless asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!std::getenv("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        error = "no X or Wayland display";
        SDL_Quit();
        return nullptr;
    }
    int scale = 2;
    if (const char* s = std::getenv("MAGAZINE_SCALE")) scale = std::clamp(std::atoi(s), 1, 8);
    SDL_DisplayMode dm;
    if (!std::getenv("MAGAZINE_SCALE") && SDL_GetDesktopDisplayMode(0, &dm) == 0) {
        while (scale > 1 && (640 * scale > dm.w * 9 / 10 || 480 * scale > dm.h * 9 / 10)) --scale;
    }
    SDL_Window* window = SDL_CreateWindow(program_name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          640 * scale, 480 * scale, SDL_WINDOW_RESIZABLE);
    if (!window) {
        error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    return std::make_unique<SdlHost>(program_name, window, renderer);
}

}  // namespace host
