#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <set>
#include <thread>
#include <vector>

#include "host/audio_file.h"
#include "host/frame_audio.h"
#include "host/new_file.h"
#include "host/recorder.h"
#include "host/screen.h"
#include "host/sdl/key_map.h"
#include "host/stop_signals.h"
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

class SdlHost : public platform::Host {
public:
    SdlHost(std::string name, SDL_Window* window, SDL_Renderer* renderer,
            const WindowSettings& settings)
        : name_(std::move(name)),
          window_(window),
          renderer_(renderer),
          sound_(settings.sound),
          audio_frames_(std::clamp(settings.audio_frames, MIN_AUDIO_FRAMES, MAX_AUDIO_FRAMES)),
          volume_(settings.volume) {
        show_title();
    }

    ~SdlHost() override {
        close_audio();
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void start(platform::Pc& pc) override {
        pc_ = &pc;
        next_frame_ = Clock::now();
        if (!sound_) return;
        SDL_AudioSpec want{}, have{};
        want.freq = platform::AUDIO_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(audio_frames_);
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
    }

    void retrace(platform::Pc& pc) override {
        pump(pc, false);
        release_buttons(pc);
        pc.mouse_buttons(buttons_);
        present(pc);
        if (audio_ == 0) advance_silent(pc);
        recorder_.write();
        pace(pc);
    }

    void terminal(std::string_view text) override { std::cout << text << std::flush; }

    void finish(platform::Pc& pc, int) override {
        close_audio();
        stop_recording();
        // A text screen with something on it stays up, as it stayed on the PC's monitor, until a
        // key is pressed or the window is closed.
        if (quit_ || stop_signal() || !text_left_on_screen(pc)) return;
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
    static void audio_callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlHost*>(user);
        auto* out = reinterpret_cast<int16_t*>(stream);
        const size_t frames = static_cast<size_t>(len) / 4;
        self->pc_->render_audio(out, frames);
        self->recorder_.add(out, frames);  // a recording keeps the card's own level
        // The volume scales what goes to the device; at 100 the samples go as the card made them.
        const int volume = self->muted_ ? 0 : self->volume_.load();
        if (volume != 100) {
            for (size_t i = 0; i < 2 * frames; ++i)
                out[i] = static_cast<int16_t>(out[i] * volume / 100);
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
        recorder_.add(silent_.samples().data(), silent_.frames());
    }

    void pace(platform::Pc& pc) {
        next_frame_ += std::chrono::microseconds(1000000 / pc.refresh_hz());
        const auto now = Clock::now();
        if (next_frame_ < now - std::chrono::milliseconds(100)) next_frame_ = now;  // fell behind
        std::this_thread::sleep_until(next_frame_);
    }

    // Delivers the window's events. Returns true when a key was pressed (for finish).
    bool pump(platform::Pc& pc, bool any_key_ends) {
        end_run_on_stop_signal();
        SDL_Event e;
        bool key_pressed = false;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: quit_ = true; throw platform::HostStop{0, ""};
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
                    // A mouse that is not captured is the desktop's: it drives nothing here.
                    if (!any_key_ends && captured_) mouse_move(pc, e.motion.xrel, e.motion.yrel);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (!captured_) {
                        // the first click takes the mouse; it is not a click
                        if (e.type == SDL_MOUSEBUTTONDOWN) capture(true);
                        break;
                    }
                    const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                                  : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                        : -1;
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
        // Buttons held when the mouse is let go are released, as the pointer leaves with them.
        if (!on)
            for (int b = 0; b < 2; ++b) release_pending_[b] = (buttons_ >> b) & 1;
        show_title();
    }

    // The title bar tells how to take and let go of the mouse, and the volume when it is not full.
    void show_title() {
        std::string title = name_;
        if (muted_) title += " - muted";
        else if (volume_ != 100) title += " - volume " + std::to_string(volume_.load()) + "%";
        title += captured_ ? " - Ctrl+F10 releases the mouse"
                           : " - click in the window to capture the mouse";
        SDL_SetWindowTitle(window_, title.c_str());
    }

    void quieter(platform::Pc&) { change_volume(-VOLUME_STEP); }
    void louder(platform::Pc&) { change_volume(VOLUME_STEP); }
    void change_volume(int step) {
        volume_ = std::clamp(volume_.load() + step, 0, 100);
        muted_ = false;
        show_title();
    }
    void toggle_mute(platform::Pc&) {
        muted_ = !muted_;
        show_title();
    }

    // The window's own keys: a modifier held (either of its two keys) and a key, and what it does.
    struct HostKey {
        Uint16 modifier;
        SDL_Scancode key;
        void (SdlHost::*action)(platform::Pc&);
    };

    // Acts on a host key; false when the key is the program's.
    bool host_key(platform::Pc& pc, SDL_Scancode sc, SDL_Keymod mod) {
        static constexpr HostKey HOST_KEYS[] = {
            {KMOD_ALT, SDL_SCANCODE_RETURN, &SdlHost::toggle_fullscreen},
            {KMOD_ALT, SDL_SCANCODE_KP_ENTER, &SdlHost::toggle_fullscreen},
            {KMOD_CTRL, SDL_SCANCODE_F5, &SdlHost::screenshot},
            {KMOD_CTRL, SDL_SCANCODE_F6, &SdlHost::toggle_recording},
            {KMOD_CTRL, SDL_SCANCODE_F10, &SdlHost::release_mouse},
            {KMOD_CTRL, SDL_SCANCODE_F9, &SdlHost::toggle_mute},
            {KMOD_CTRL, SDL_SCANCODE_F11, &SdlHost::quieter},
            {KMOD_CTRL, SDL_SCANCODE_F12, &SdlHost::louder},
        };
        for (const HostKey& k : HOST_KEYS) {
            if ((mod & k.modifier) && sc == k.key) {
                (this->*k.action)(pc);
                return true;
            }
        }
        return false;
    }

    void toggle_fullscreen(platform::Pc&) {
        fullscreen_ = !fullscreen_;
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        repaint_ = true;
        capture(fullscreen_);
    }

    void screenshot(platform::Pc& pc) {
        Image image;
        render_screen(pc, image);
        const NewFile file = create_new_file(stamp(), "png");
        if (file.fd < 0) {
            std::cerr << name_ << ": no screenshot: cannot create " << file.name << ": "
                      << file.error << "\n";
        } else if (errno = 0; !write_png(file.fd, image)) {
            const std::string why =
                errno ? std::strerror(errno) : "the picture could not be written";
            ::unlink(file.name.c_str());  // no half picture is left
            std::cerr << name_ << ": no screenshot: cannot write " << file.name << ": " << why
                      << "\n";
        } else {
            std::cerr << name_ << ": screenshot " << file.name << "\n";
        }
    }

    void toggle_recording(platform::Pc&) {
        if (recorder_.recording()) stop_recording();
        else start_recording();
    }

    void release_mouse(platform::Pc&) {
        if (!fullscreen_) capture(false);
    }

    // The name of a screenshot or recording made now, without its extension.
    static std::string stamp() {
        char buf[64];
        std::time_t t = std::time(nullptr);
        std::strftime(buf, sizeof buf, "korvane-%Y%m%d-%H%M%S", std::localtime(&t));
        return buf;
    }

    void start_recording() {
        const NewFile file = create_new_file(stamp(), "wav");
        if (file.fd < 0) {
            std::cerr << name_ << ": no recording: cannot create " << file.name << ": "
                      << file.error << "\n";
            return;
        }
        if (!recorder_.start(std::make_unique<AudioFileWriter>(file.fd, AudioFormat::wav,
                                                               platform::AUDIO_RATE))) {
            ::unlink(file.name.c_str());
            std::cerr << name_ << ": no recording: cannot write " << file.name << "\n";
            return;
        }
        std::cerr << name_ << ": recording the sound to " << file.name << "\n";
    }

    void stop_recording() {
        if (!recorder_.recording()) return;
        recorder_.stop();
        std::cerr << name_ << ": recording stopped\n";
    }

    void present(platform::Pc& pc) { present(pc, pc.frame_count()); }

    void present(platform::Pc& pc, uint64_t frame) {
        // An unchanged screen is not drawn or sent again: an idle screen costs next to nothing.
        screen_signature(pc, frame, state_);
        if (!repaint_ && state_ == shown_) return;
        repaint_ = false;
        shown_.swap(state_);
        render_screen(pc, image_, frame);
        if (!texture_ || texture_w_ != image_.width || texture_h_ != image_.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24,
                                         SDL_TEXTUREACCESS_STREAMING, image_.width, image_.height);
            texture_w_ = image_.width;
            texture_h_ = image_.height;
        }
        rgb_.resize(3 * image_.pixels.size());
        converter_.convert(image_, rgb_.data());
        SDL_UpdateTexture(texture_, nullptr, rgb_.data(), image_.width * 3);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        const Placement place = place_picture(w, h);
        const SDL_Rect dst{place.x, place.y, place.width, place.height};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }

    std::string name_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    bool sound_;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;
    Image image_;
    RgbConverter converter_;
    std::vector<uint8_t> rgb_;
    platform::Pc* pc_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    int audio_frames_;  // the device's buffer
    Clock::time_point next_frame_;
    FrameAudio silent_;
    bool fullscreen_ = false, captured_ = false, quit_ = false, repaint_ = true;
    static constexpr int VOLUME_STEP = 10;
    std::atomic<int> volume_;  // read by the audio thread
    std::atomic<bool> muted_ = false;
    std::vector<uint8_t> shown_, state_;  // what the picture last presented was made of
    std::set<SDL_Scancode> taken_;        // host keys held down
    static constexpr uint64_t MIN_CLICK_FRAMES = 4;
    uint16_t buttons_ = 0;
    uint64_t pressed_at_[2] = {0, 0};
    bool release_pending_[2] = {false, false};
    double frac_x_ = 0, frac_y_ = 0;
    Recorder recorder_;  // Ctrl+F6
};

}  // namespace

std::unique_ptr<platform::Host> make_sdl_host(const std::string& program_name, std::string& error,
                                              const WindowSettings& settings) {
    const bool sound = settings.sound;
    // The stop signals are the run's to handle (see stop_signals.h), not a close of the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int init;
    {
        QuietStderr quiet;
        init = SDL_Init(SDL_INIT_VIDEO | (sound ? SDL_INIT_AUDIO : 0) | SDL_INIT_EVENTS);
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
    if (!std::getenv("SDL_VIDEODRIVER") &&
        (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        error = "no X or Wayland display";
        SDL_Quit();
        return nullptr;
    }
    // The window, with its frame and the desktop's panels, must fit the desktop.
    int scale = settings.scale ? settings.scale : 2;
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
        const int asked = scale;
        while (scale > 1 && (640 * scale > dm.w * 9 / 10 || 480 * scale > dm.h * 9 / 10)) --scale;
        if (settings.scale && scale != asked)
            std::cerr << program_name << ": MAGAZINE_SCALE=" << asked << " (" << 640 * asked << "x"
                      << 480 * asked << ") does not fit the desktop of " << dm.w << "x" << dm.h
                      << "; the window opens at scale " << scale << "\n";
    }
    SDL_Window* window =
        SDL_CreateWindow(program_name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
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
    return std::make_unique<SdlHost>(program_name, window, renderer, settings);
}

}  // namespace host
