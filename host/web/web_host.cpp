#include "host/web/web_host.h"

#include <emscripten.h>

#include <cstring>
#include <iostream>

#include "platform/keyboard.h"
#include "platform/pc.h"

// The page (page.js) keeps the input queue, the canvas and the audio output; these reach it.
EM_JS(int, page_take_input, (int32_t * out, int max, double frame),
      { return Module.page.takeInput(HEAP32, out >> 2, max, frame); });
EM_JS(void, page_present, (const uint8_t* rgba, int width, int height),
      { Module.page.present(HEAPU8, rgba, width, height); });
EM_JS(void, page_save_png, (const char* name, const uint8_t* rgba, int width, int height),
      { Module.page.savePng(UTF8ToString(name), HEAPU8, rgba, width, height); });
EM_JS(int, page_audio_wanted, (), { return Module.page.audioWanted(); });
EM_JS(void, page_audio_push, (const int16_t* stereo, int frames),
      { Module.page.audioPush(HEAP16, stereo >> 1, frames); });
EM_JS(void, page_file_saved, (const char* path), { Module.page.fileSaved(UTF8ToString(path)); });
EM_JS(void, page_ended, (int code), { Module.page.ended(code); });
EM_JS(void, page_reading, (int article, int page), { Module.page.reading(article, page); });
EM_JS(void, page_targets,
      (const int32_t* targets, int count, int width, int height, const char* text),
      { Module.page.targets(HEAP32, targets >> 2, count, width, height, UTF8ToString(text)); });
EM_JS(void, page_screen, (int kind), { Module.page.screen(kind); });
EM_JS(void, page_text_entry, (), { Module.page.textEntry(); });

namespace host {

namespace {

// What the page's input queue holds: three numbers an event.
enum InputKind : int32_t {
    KEY = 1,     // set-1 make code of the key's place (bit 8: E0h prefix; 0: none); bit 0 down,
                 // bit 1 Shift held, bits 8 on the character the key gives (0: none)
    MOTION = 2,  // mickeys right, mickeys down
    BUTTON = 3,  // button 0 left / 1 right, 1 down / 0 up
    SHOT = 4,    // the screenshot key or button
    TAP = 5,     // x, y in the pixels of the mode on display: a target activated on the page
    SWIPE = 6,   // 1 toward the left, 0 toward the right
    PAD = 7,     // a gamepad's button (PadButton), 1 down / 0 up
    CHAR = 8,    // a character typed into the page's text field, as the keys that type it
    POINT = 9,  // x, y in sixteenths of a pixel of the 640x480 picture: a touch or uncaptured click
};

// The picture in the units of a point.
constexpr double TAP_WIDTH = 640 * 16, TAP_HEIGHT = 480 * 16;

WebHost* the_host = nullptr;  // for the page's questions

// The canvas's bytes: red, green, blue and an opaque alpha of each pixel's colour.
void to_rgba(const Image& image, std::vector<uint8_t>& out) {
    uint8_t colours[256][4];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c) colours[i][c] = c < 3 ? image.palette[3 * i + c] : 255;
    out.resize(4 * image.pixels.size());
    for (size_t i = 0; i < image.pixels.size(); ++i)
        std::memcpy(&out[4 * i], colours[image.pixels[i]], 4);
}

}  // namespace

WebHost::WebHost(std::optional<std::vector<ScriptCommand>> script) {
    if (script) script_.emplace(std::move(*script), &WebHost::shot);
}

void WebHost::start(platform::Pc& run) {
    pc = &run;
    the_host = this;
    frontend_.start();
}

void WebHost::retrace(platform::Pc& pc) {
    // A script's input alone reaches the PC until it has run out; the page's input after that.
    const bool scripted = script_ && !script_->done();
    advance_time(pc, scripted);
    frontend_.input.deliver(!scripted);
    frontend_.take_input(pc);
    if (scripted) script_->retrace(pc);
    frontend_.present(pc);
    tell_targets(pc);
    if (const ScreenKind kind = screen_kind(pc); kind != screen_) {
        screen_ = kind;
        page_screen(static_cast<int>(kind));
    }
    frontend_.pace(pc);
}

void WebHost::finish(platform::Pc& pc, int exit_code) {
    frontend_.wait_at_end(pc);  // the end screen stays up until a key is pressed
    page_ended(exit_code);
}

void WebHost::terminal(std::string_view text) { std::cout << text << std::flush; }

void WebHost::file_saved(platform::Pc&, const std::filesystem::path& path) {
    page_file_saved(path.c_str());
}

void WebHost::reading(platform::Pc&, std::optional<platform::PageLink> page) {
    page_reading(page ? page->article : 0, page ? page->page : 0);
}

// The page puts what the screen offers to point at into its document, for the keyboard and
// screen readers: the targets, the mode's size they are counted in, and a text screen's rows
// (the labels and contents of its boxes). Told when any of it changes.
void WebHost::tell_targets(platform::Pc& pc) {
    std::vector<int32_t> targets;
    bool boxes = false;
    for (const platform::Target& t : pc.targets()) {
        targets.insert(targets.end(),
                       {t.x0, t.y0, t.x1, t.y1, static_cast<int32_t>(t.role), t.number});
        boxes |= t.role == platform::TargetRole::text;
    }
    const platform::VideoMode mode = pc.video_mode();
    // The rows serve the boxes alone: a text screen without any is not told again as it changes.
    std::string text = boxes && mode == platform::VideoMode::text ? text_dump(pc) : "";
    if (targets == told_targets_ && text == told_text_ && mode == told_mode_) return;
    told_targets_ = std::move(targets);
    told_text_ = std::move(text);
    told_mode_ = mode;
    const PictureSize size = picture_size(pc);
    page_targets(told_targets_.data(), static_cast<int>(told_targets_.size() / 6), size.width,
                 size.height, told_text_.c_str());
}

void WebHost::shot(platform::Pc& pc, const std::string& name) {
    Image image;
    render_screen(pc, image);
    write_png(name + ".png", image);
}

void WebHost::poll(platform::Pc& pc) {
    Input& input = frontend_.input;
    int32_t events[3 * 64];
    for (int n; (n = page_take_input(events, 64, static_cast<double>(pc.frame_count()))) > 0;) {
        for (int i = 0; i < n; ++i) {
            const int32_t* e = events + 3 * i;
            const platform::KeyCode key = {static_cast<uint8_t>(e[1] & 0xFF), (e[1] & 0x100) != 0};
            switch (e[0]) {
                case KEY: {  // make 0: a key the PC lacks
                    const bool down = (e[2] & 1) != 0;
                    const auto character = static_cast<char32_t>(e[2] >> 8);
                    input.key(pc,
                              down ? layout_.press(key, character, (e[2] & 2) != 0)
                                   : layout_.release(key),
                              down);
                    break;
                }
                case MOTION: input.mouse_motion(pc, e[1], e[2]); break;
                case BUTTON: input.button(pc, e[1] & 1, e[2] != 0); break;
                case SHOT: shot(pc, "korvane"); break;
                case TAP: pc.tap(static_cast<uint16_t>(e[1]), static_cast<uint16_t>(e[2])); break;
                case POINT: input.tap(pc, e[1], e[2], TAP_WIDTH, TAP_HEIGHT); break;
                case SWIPE: input.swipe(pc, e[1] != 0); break;
                case PAD:
                    if (e[1] >= 0 && e[1] < PAD_BUTTONS &&
                        input.pad(pc, static_cast<PadButton>(e[1]), e[2] != 0))
                        page_text_entry();
                    break;
                case CHAR:
                    if (e[1] > 0 && e[1] < 128)
                        input.character(pc, static_cast<char>(e[1]), e[2] != 0);
                    break;
                default: break;
            }
        }
    }
}

void WebHost::advance_time(platform::Pc& pc, bool scripted) {
    // Once the page's sound runs, its clock says how much emulated time has passed; a script,
    // and the page before its first key or click, let one frame pass each retrace.
    const int wanted = scripted ? -1 : page_audio_wanted();
    if (wanted >= 0) {
        samples_.resize(2 * static_cast<size_t>(wanted));
        if (wanted > 0) pc.render_audio(samples_.data(), static_cast<size_t>(wanted));
        page_audio_push(samples_.data(), wanted);
        return;
    }
    frame_audio_.advance(pc);
    page_audio_push(frame_audio_.samples().data(), static_cast<int>(frame_audio_.frames()));
}

void WebHost::show(const Image& picture) {
    to_rgba(picture, rgba_);
    page_present(rgba_.data(), picture.width, picture.height);
}

Nanoseconds WebHost::now() { return Nanoseconds(static_cast<int64_t>(emscripten_get_now() * 1e6)); }

// Every retrace gives the page its turn, also when no time is left to wait: input, painting and
// the audio output run then.
void WebHost::sleep(Nanoseconds time) {
    emscripten_sleep(
        static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(time).count()));
}

// The page asks how wide the picture is in its space of width x height device pixels (the
// height is three quarters of it), as the window host places it.
extern "C" EMSCRIPTEN_KEEPALIVE int web_picture_width(int width, int height, int whole) {
    return place_picture(width, height, whole ? Scaling::whole : Scaling::fill).width;
}

// The page asks whether a click of the mouse not captured at (x, y), in the tap's units, is on a
// target of the program's (then it is a tap; elsewhere it captures the mouse).
extern "C" EMSCRIPTEN_KEEPALIVE int web_target_at(int x, int y) {
    return the_host && the_host->pc && target_at(*the_host->pc, x, y, TAP_WIDTH, TAP_HEIGHT);
}

bool write_png(const std::string& path, const Image& image) {
    std::vector<uint8_t> rgba;
    to_rgba(image, rgba);
    page_save_png(path.c_str(), rgba.data(), image.width, image.height);
    return true;
}

}  // namespace host
