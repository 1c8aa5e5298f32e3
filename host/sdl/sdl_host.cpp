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
#include <thread>
#include <vector>

#include "host/audio_file.h"
#include "host/frame_audio.h"
#include "host/frontend.h"
#include "host/key_layout.h"
#include "host/new_file.h"
#include "host/recorder.h"
#include "host/screen.h"
#include "host/sdl/key_map.h"
#include "host/sdl/window_icon.h"
#include "host/stop_signals.h"
#include "platform/keyboard.h"
#include "platform/pc.h"

namespace host {

namespace {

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

class SdlHost : public platform::Host, private Frontend::Parts {
public:
    SdlHost(std::string name, SDL_Window* window, SDL_Renderer* renderer,
            const WindowSettings& settings)
        : name_(std::move(name)),
          window_(window),
          renderer_(renderer),
          sound_(settings.sound),
          audio_frames_(std::clamp(settings.audio_frames, MIN_AUDIO_FRAMES, MAX_AUDIO_FRAMES)),
          volume_(settings.volume),
          scaling_(settings.whole_multiples ? Scaling::whole : Scaling::fill),
          screenshots_(settings.screenshots),
          recordings_(settings.recordings) {
        show_title();
    }

    ~SdlHost() override {
        for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
        close_audio();
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void start(platform::Pc& pc) override {
        pc_ = &pc;
        frontend_.start();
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
        frontend_.take_input(pc);
        frontend_.present(pc);
        if (audio_ == 0) advance_silent(pc);
        if (!recorder_.write())
            std::cerr << name_ << ": recording stopped: " << recorder_.error() << "\n";
        if (!notice_.empty() && std::chrono::steady_clock::now() >= notice_end_) {
            notice_.clear();
            show_title();
        }
        frontend_.pace(pc);
    }

    void terminal(std::string_view text) override { std::cout << text << std::flush; }

    void file_saved(platform::Pc&, const std::filesystem::path& path) override {
        tell("saved " + path.string());
    }

    void finish(platform::Pc& pc, int) override {
        close_audio();
        stop_recording();
        // The end screen stays up until a key is pressed or the window is closed.
        if (quit_ || stop_signal()) return;
        try {
            frontend_.wait_at_end(pc);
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

    Nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void sleep(Nanoseconds time) override { std::this_thread::sleep_for(time); }

    // Gives the window's events to the front end.
    void poll(platform::Pc& pc) override {
        end_run_on_stop_signal();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: quit_ = true; throw platform::HostStop{0, ""};
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const Uint16 mod = e.key.keysym.mod;
                    platform::Modifiers held;
                    held.ctrl = (mod & KMOD_CTRL) != 0;
                    held.alt = (mod & KMOD_ALT) != 0;
                    // The key's own character (SDL's key code of a key that gives one).
                    const SDL_Keycode sym = e.key.keysym.sym;
                    const char32_t character =
                        sym & SDLK_SCANCODE_MASK ? 0 : static_cast<char32_t>(sym);
                    const platform::KeyCode position = set1_code(e.key.keysym.scancode);
                    const bool down = e.type == SDL_KEYDOWN;
                    const platform::KeyCode key = down ? layout_.press(position, character, false)
                                                       : layout_.release(position);
                    if (const std::optional<HostAction> action =
                            frontend_.input.key(pc, key, down, held))
                        act(pc, *action);
                    break;
                }
                case SDL_MOUSEMOTION:
                    // A mouse that is not captured is the desktop's: it drives nothing here.
                    if (captured_) mouse_move(pc, e.motion.xrel, e.motion.yrel);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (!captured_) {
                        // A click on something the program offers (a menu item, a button) is
                        // a tap on it; elsewhere the first click takes the mouse, and is no
                        // click.
                        if (e.type == SDL_MOUSEBUTTONDOWN && !(e.button.button == SDL_BUTTON_LEFT &&
                                                               tap(pc, e.button.x, e.button.y)))
                            capture(true);
                        break;
                    }
                    const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                                  : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                        : -1;
                    if (b >= 0) frontend_.input.button(pc, b, e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                }
                case SDL_WINDOWEVENT: frontend_.repaint(); break;
                case SDL_CONTROLLERDEVICEADDED:
                    if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                        pads_.push_back(pad);
                    break;
                case SDL_CONTROLLERDEVICEREMOVED:
                    std::erase_if(pads_, [&](SDL_GameController* pad) {
                        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) !=
                            e.cdevice.which)
                            return false;
                        SDL_GameControllerClose(pad);
                        return true;
                    });
                    break;
                case SDL_CONTROLLERBUTTONDOWN:
                case SDL_CONTROLLERBUTTONUP:
                    pad_button(pc, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
                    break;
                case SDL_CONTROLLERAXISMOTION: pad_axis(pc, e.caxis.axis, e.caxis.value); break;
                case SDL_AUDIODEVICEREMOVED:
                    if (audio_ != 0 && e.adevice.which == audio_ && !e.adevice.iscapture) {
                        std::cerr << name_ << ": the audio device is gone; running silent\n";
                        close_audio();
                    }
                    break;
                default: break;
            }
        }
    }

    // A click of the mouse that is not captured, at a point of the window: a tap on the
    // picture, which fills its place in the renderer's output (its pixels may be finer than the
    // window's points).
    bool tap(platform::Pc& pc, int x, int y) {
        int w = 0, h = 0, out_w = 0, out_h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
        if (w <= 0 || h <= 0) return false;
        const Placement place = place_picture(out_w, out_h, scaling_);
        return frontend_.input.tap(pc, x * double(out_w) / w - place.x,
                                   y * double(out_h) / h - place.y, place.width, place.height);
    }

    void pad_button(platform::Pc& pc, uint8_t button, bool down) {
        static constexpr std::pair<SDL_GameControllerButton, PadButton> BUTTONS[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::up},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::down},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::left},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::right},
            {SDL_CONTROLLER_BUTTON_A, PadButton::a},
            {SDL_CONTROLLER_BUTTON_B, PadButton::b},
            {SDL_CONTROLLER_BUTTON_START, PadButton::start},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::shoulder_left},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::shoulder_right},
        };
        for (const auto& [sdl, ours] : BUTTONS)
            if (button == sdl) {
                // The desktop has no text entry of its own to open: A asks for nothing here.
                frontend_.input.pad(pc, ours, down);
                return;
            }
    }

    // The left stick as a d-pad: past half way along an axis is that direction held.
    void pad_axis(platform::Pc& pc, uint8_t axis, int16_t value) {
        if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
        const int a = axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;
        const int side = value > 16384 ? 1 : value < -16384 ? -1 : 0;
        if (side == stick_[a]) return;
        const PadButton negative = a == 0 ? PadButton::left : PadButton::up;
        const PadButton positive = a == 0 ? PadButton::right : PadButton::down;
        if (stick_[a]) frontend_.input.pad(pc, stick_[a] < 0 ? negative : positive, false);
        stick_[a] = side;
        if (side) frontend_.input.pad(pc, side < 0 ? negative : positive, true);
    }

    void mouse_move(platform::Pc& pc, int dx, int dy) {
        // Window pixels to pixels of the picture at its scale.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const double scale = std::max(1.0, std::min(w / 640.0, h / 480.0));
        frontend_.input.pointer_motion(pc, dx / scale, dy / scale);
    }

    void capture(bool on) {
        captured_ = on;
        SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
        // Buttons held when the mouse is let go are released, as the pointer leaves with them.
        if (!on) frontend_.input.release_buttons();
        show_title();
    }

    // A file written: one line on stderr, and the same for a few seconds in the title bar.
    void tell(const std::string& what) {
        std::cerr << name_ << ": " << what << "\n";
        notice_ = what;
        notice_end_ = std::chrono::steady_clock::now() + NOTICE_TIME;
        show_title();
    }

    // The title bar tells how to take and let go of the mouse, and the volume when it is not full;
    // for a few seconds after a file was written, its name.
    void show_title() {
        std::string title = name_;
        if (!notice_.empty()) title += " - " + notice_;
        if (muted_) title += " - muted";
        else if (volume_ != 100) title += " - volume " + std::to_string(volume_.load()) + "%";
        title += captured_ ? " - Ctrl+F10 releases the mouse"
                           : " - click in the window to capture the mouse";
        SDL_SetWindowTitle(window_, title.c_str());
    }

    void change_volume(int step) {
        volume_ = std::clamp(volume_.load() + step, 0, 100);
        muted_ = false;
        show_title();
    }
    void toggle_mute() {
        muted_ = !muted_;
        show_title();
    }

    void act(platform::Pc& pc, HostAction action) {
        switch (action) {
            case HostAction::fullscreen: toggle_fullscreen(); break;
            case HostAction::screenshot: screenshot(pc); break;
            case HostAction::record: toggle_recording(); break;
            case HostAction::release_mouse:
                if (!fullscreen_) capture(false);
                break;
            case HostAction::mute: toggle_mute(); break;
            case HostAction::quieter: change_volume(-VOLUME_STEP); break;
            case HostAction::louder: change_volume(VOLUME_STEP); break;
        }
    }

    void toggle_fullscreen() {
        fullscreen_ = !fullscreen_;
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        frontend_.repaint();
        capture(fullscreen_);
    }

    void screenshot(platform::Pc& pc) {
        Image image;
        render_screen(pc, image);
        OutputFile out(create_new_file(in_folder(screenshots_, stamp()), "png"));
        if (write_png(out, image) && out.commit()) tell("screenshot " + out.path().string());
        else std::cerr << name_ << ": no screenshot: " << out.error() << "\n";
    }

    void toggle_recording() {
        if (recorder_.recording()) stop_recording();
        else start_recording();
    }

    static std::string in_folder(const std::filesystem::path& folder, const std::string& stem) {
        return folder.empty() ? stem : (folder / stem).string();
    }

    // The name of a screenshot or recording made now, without its extension.
    static std::string stamp() {
        char buf[64];
        std::time_t t = std::time(nullptr);
        std::strftime(buf, sizeof buf, "korvane-%Y%m%d-%H%M%S", std::localtime(&t));
        return buf;
    }

    void start_recording() {
        auto wav = std::make_unique<AudioFileWriter>(
            create_new_file(in_folder(recordings_, stamp()), "wav"), AudioFormat::wav,
            platform::AUDIO_RATE);
        const std::string name = wav->path();
        if (!recorder_.start(std::move(wav))) {
            std::cerr << name_ << ": no recording: " << recorder_.error() << "\n";
            return;
        }
        recording_ = name;
        tell("recording the sound to " + name);
    }

    void stop_recording() {
        if (!recorder_.recording()) return;
        if (recorder_.stop()) tell("recording stopped: " + recording_ + " saved");
        else std::cerr << name_ << ": recording stopped: " << recorder_.error() << "\n";
    }

    void show(const Image& image) override {
        if (!texture_ || texture_w_ != image.width || texture_h_ != image.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24,
                                         SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
            texture_w_ = image.width;
            texture_h_ = image.height;
        }
        rgb_.resize(3 * image.pixels.size());
        converter_.convert(image, rgb_.data());
        SDL_UpdateTexture(texture_, nullptr, rgb_.data(), image.width * 3);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        const Placement place = place_picture(w, h, scaling_);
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
    RgbConverter converter_;
    std::vector<uint8_t> rgb_;
    platform::Pc* pc_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    int audio_frames_;  // the device's buffer
    FrameAudio silent_;
    bool fullscreen_ = false, captured_ = false, quit_ = false;
    static constexpr int VOLUME_STEP = 10;
    std::atomic<int> volume_;  // read by the audio thread
    std::atomic<bool> muted_ = false;
    Recorder recorder_;  // Ctrl+F6
    Scaling scaling_;
    std::vector<SDL_GameController*> pads_;  // the game controllers plugged in
    int stick_[2] = {0, 0};                  // the left stick's side along x and y: -1, 0, 1
    Frontend frontend_{*this, WINDOW_KEYS};
    LayoutKeys layout_;
    std::filesystem::path screenshots_, recordings_;  // empty: the current folder
    std::string recording_;                           // the file being recorded to
    static constexpr std::chrono::seconds NOTICE_TIME{4};
    std::string notice_;  // a file just written, in the title bar until notice_end_
    std::chrono::steady_clock::time_point notice_end_;
};

}  // namespace

std::unique_ptr<platform::Host> make_sdl_host(const std::string& program_name, std::string& error,
                                              const WindowSettings& settings) {
    if (!load_sdl(error)) return nullptr;
    const bool sound = settings.sound;
    // The stop signals are the run's to handle (see stop_signals.h), not a close of the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    use_application_id(program_name);
    int init;
    {
        QuietStderr quiet;
        init = SDL_Init(SDL_INIT_VIDEO | (sound ? SDL_INIT_AUDIO : 0) | SDL_INIT_EVENTS |
                        SDL_INIT_GAMECONTROLLER);
    }
    if (init != 0) {
        // Try again without sound or game controllers: neither must keep the window from opening.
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
    set_window_icon(window);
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
