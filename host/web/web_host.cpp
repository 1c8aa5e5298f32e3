#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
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

namespace host {

namespace {

// What the page's input queue holds: three numbers an event.
enum InputKind : int32_t {
    KEY = 1,     // set-1 make code (bit 8: E0h prefix; 0: none), 1 down / 0 up
    MOTION = 2,  // mickeys right, mickeys down
    BUTTON = 3,  // button 0 left / 1 right, 1 down / 0 up
    SHOT = 4,    // the screenshot key or button
    TAP = 5,     // set-1 make code, released a few frames later (a key the browser kept)
};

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

void WebHost::start(platform::Pc&) { next_frame_ms_ = emscripten_get_now(); }

void WebHost::retrace(platform::Pc& pc) {
    // A script's input alone reaches the PC until it has run out; the page's input after that.
    const bool scripted = script_ && !script_->done();
    advance_time(pc, scripted);
    deliver_input(pc, !scripted);
    if (scripted) script_->retrace(pc);
    present(pc, pc.frame_count());
    pace(pc);
}

void WebHost::finish(platform::Pc& pc, int exit_code) {
    // A text screen with something on it stays up, as it stayed on the PC's monitor, until a key
    // is pressed; the monitor's own frames keep the cursor blinking.
    if (text_left_on_screen(pc)) {
        for (uint64_t frame = pc.frame_count(); !deliver_input(pc, false); ++frame) {
            present(pc, frame);
            emscripten_sleep(1000 / 70);
        }
    }
    page_ended(exit_code);
}

void WebHost::terminal(std::string_view text) { std::cout << text << std::flush; }

void WebHost::file_saved(platform::Pc&, const std::filesystem::path& path) {
    page_file_saved(path.c_str());
}

void WebHost::reading(platform::Pc&, std::optional<platform::PageLink> page) {
    page_reading(page ? page->article : 0, page ? page->page : 0);
}

void WebHost::shot(platform::Pc& pc, const std::string& name) {
    Image image;
    render_screen(pc, image);
    write_png(name + ".png", image);
}

bool WebHost::deliver_input(platform::Pc& pc, bool to_program) {
    int32_t events[3 * 64];
    bool key_down = false;
    // A tap is let go once the program has had frames enough to see it.
    if (tap_ && pc.frame_count() >= tap_at_ + TAP_FRAMES) {
        if (to_program)
            platform::send_key(pc, {static_cast<uint8_t>(tap_ & 0xFF), (tap_ & 0x100) != 0}, false);
        tap_ = 0;
    }
    for (int n; (n = page_take_input(events, 64, static_cast<double>(pc.frame_count()))) > 0;) {
        for (int i = 0; i < n; ++i) {
            const int32_t* e = events + 3 * i;
            switch (e[0]) {
                case KEY:
                    if (e[2]) key_down = true;
                    if (to_program && (e[1] & 0xFF))  // 0: a key the PC's keyboard lacks
                        platform::send_key(pc,
                                           {static_cast<uint8_t>(e[1] & 0xFF), (e[1] & 0x100) != 0},
                                           e[2] != 0);
                    break;
                case MOTION:
                    if (to_program) pc.mouse_motion(e[1], e[2]);
                    break;
                case BUTTON: {
                    if (!to_program) break;
                    const int b = e[1] & 1;
                    if (e[2]) {
                        buttons_ |= static_cast<uint16_t>(1 << b);
                        pressed_at_[b] = pc.frame_count();
                        release_pending_[b] = false;
                    } else {
                        release_pending_[b] = true;
                    }
                    break;
                }
                case TAP:
                    if (!to_program || tap_) break;
                    platform::send_key(pc, {static_cast<uint8_t>(e[1] & 0xFF), (e[1] & 0x100) != 0},
                                       true);
                    tap_ = e[1];
                    tap_at_ = pc.frame_count();
                    break;
                case SHOT: shot(pc, "korvane"); break;
                default: break;
            }
        }
    }
    // A click is held for at least a few frames, so that a program that polls the mouse every
    // other frame sees even the quickest click.
    for (int b = 0; b < 2; ++b) {
        if (release_pending_[b] && pc.frame_count() >= pressed_at_[b] + MIN_CLICK_FRAMES) {
            release_pending_[b] = false;
            buttons_ &= static_cast<uint16_t>(~(1u << b));
        }
    }
    if (to_program) pc.mouse_buttons(buttons_);
    return key_down;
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

void WebHost::present(platform::Pc& pc, uint64_t frame) {
    // An unchanged screen is not drawn or sent again: an idle screen costs next to nothing.
    screen_signature(pc, frame, state_);
    if (state_ == shown_) return;
    shown_.swap(state_);
    render_screen(pc, image_, frame);
    to_rgba(image_, rgba_);
    page_present(rgba_.data(), image_.width, image_.height);
}

void WebHost::pace(platform::Pc& pc) {
    next_frame_ms_ += 1000.0 / pc.refresh_hz();
    const double now = emscripten_get_now();
    if (next_frame_ms_ < now - 100) next_frame_ms_ = now;  // fell behind (a hidden page)
    // Every retrace gives the page its turn: input, painting and the audio output run then.
    emscripten_sleep(static_cast<unsigned>(std::max(0.0, next_frame_ms_ - now)));
}

// The page asks how wide the picture is in its space of width x height device pixels (the
// height is three quarters of it), as the window host places it.
extern "C" EMSCRIPTEN_KEEPALIVE int web_picture_width(int width, int height) {
    return place_picture(width, height).width;
}

bool write_png(const std::string& path, const Image& image) {
    std::vector<uint8_t> rgba;
    to_rgba(image, rgba);
    page_save_png(path.c_str(), rgba.data(), image.width, image.height);
    return true;
}

}  // namespace host
