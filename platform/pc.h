// The stand-in PC that the programs run on: DOS, the BIOS video and keyboard services, the
// keyboard controller port, the VESA extension and VGA registers, the expanded-memory manager,
// the mouse driver, the timer with its interrupt, and the I/O port bus with the sound chip.
//
// The programs see only these operations; each service is a class of its own, and Pc puts them
// together as one machine. A Host (host/) connects the PC to this machine: it shows the screen,
// delivers keys and mouse motion, and lets time pass at every retrace.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_rate.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/ems.h"
#include "platform/followed_files.h"
#include "platform/host.h"
#include "platform/interrupt_clock.h"
#include "platform/keyboard_controller.h"
#include "platform/machine_profile.h"
#include "platform/mouse.h"
#include "platform/port_bus.h"
#include "platform/targets.h"
#include "platform/video.h"

namespace platform {

class Gf1;

// exit_program ends the run from any depth by throwing this; only a program's entry catches it.
struct ProgramExit {
    int code;
};

// The host ends a run it cannot continue (window closed, script ran out) by throwing this.
struct HostStop {
    int code;
    std::string message;  // printed on stderr when not empty
};

struct FarPointer {
    uint16_t segment, offset;
};

class Pc {
public:
    // dir is the current directory of DOS; environment the NAME=VALUE strings of the DOS
    // environment block, in order.
    Pc(Host& host, const MachineProfile& profile, std::filesystem::path dir,
       std::vector<std::string> environment);
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;
    // Puts the PC back as a new one of the same host, profile, directory and environment would
    // be: every file handle let go, memory and screen cleared, devices put on the port bus by
    // others taken off. For a process that runs one program after another on one PC.
    void reset();

    // ---- DOS (interrupt 21h) ----
    // Names are zero-terminated DOS names of files in the current directory.
    std::optional<uint16_t> open_file(const char* name, uint8_t access);
    // Why the last open_file failed: DOS's error code (DOS_FILE_NOT_FOUND, ...).
    uint16_t open_file_error() const { return files_.open_error(); }
    // Why the last create_file, or close_file of a made file, failed (DOS_DISK_FULL, ...).
    uint16_t save_file_error() const { return files_.save_error(); }
    std::optional<uint16_t> create_file(const char* name) { return files_.create(name); }
    void read_through(std::filesystem::path folder) { files_.read_through(std::move(folder)); }
    const std::vector<std::string>& files_not_found() const { return files_.not_found(); }
    // Bytes actually read (0 at the end of the file); nullopt for a bad handle.
    std::optional<uint16_t> read_file(uint16_t handle, uint8_t* buffer, uint16_t count) {
        return files_.read(handle, buffer, count);
    }
    std::optional<uint16_t> write_file(uint16_t handle, const uint8_t* buffer, uint16_t count) {
        return files_.write(handle, buffer, count);
    }
    bool seek_file(uint16_t handle, uint32_t offset) { return files_.seek(handle, offset); }
    // A file made by create_file takes the place of an older one of its name only when it is
    // closed after every write succeeded; until then the older file stays whole. The host hears
    // of a made file once it is in place.
    bool close_file(uint16_t handle);
    // Prints the text up to its "$" at the text cursor, as the BIOS teletype does; the host
    // copies it to its terminal as UTF-8.
    void print_string(const char* text);
    // The terminal's copy did not end with a line feed: what comes after it in the terminal
    // would start on its line.
    bool terminal_line_open() const { return terminal_line_open_; }
    [[noreturn]] void exit_program(uint8_t code);
    bool resize_program_memory(uint16_t paragraphs) { return memory_.resize_program(paragraphs); }
    std::optional<uint16_t> allocate_memory(uint16_t paragraphs) {
        return memory_.allocate(paragraphs);
    }
    bool free_memory(uint16_t segment) { return memory_.free(segment); }
    uint8_t* memory(uint16_t segment) { return memory_.at(segment); }  // from segment:0000 on
    FarPointer get_interrupt_vector(uint8_t number);
    const std::vector<uint8_t>& read_environment() const { return environment_; }

    // ---- BIOS video and keyboard, keyboard controller ----
    void set_video_mode(uint8_t mode) { video_.set_mode(mode); }  // 3 or 13h
    void load_8x8_font() { video_.load_8x8_font(); }
    void set_cursor_position(uint8_t row, uint8_t column) {
        video_.set_cursor_position(row, column);
    }
    KeyPress read_key();  // waits for a key
    // Waits for a key or a tap on a target (see below), whichever comes first; a key already
    // there is taken before a tap. Exactly one of the two is set.
    struct KeyOrTap {
        std::optional<KeyPress> key;
        std::optional<Tap> tap;
    };
    KeyOrTap read_key_or_tap();
    uint8_t read_scan_port() { return keyboard_.scan_port(); }  // port 60h
    uint8_t* text_memory() { return video_.text(); }
    const uint8_t* text_memory() const { return video_.text(); }
    // set_video_mode (3), load_8x8_font, then the 8000 bytes of screen into the text memory.
    void show_text_screen(const uint8_t* screen) { video_.show_text_screen(screen); }
    uint8_t* vga13_screen() { return video_.vga13_screen(); }  // mode 13h, 64000 bytes at A000h

    // ---- VESA extension and VGA registers ----
    uint16_t vbe_get_info(uint8_t* buffer) { return video_.vbe_get_info(buffer); }  // status word
    uint16_t vbe_get_mode_info(uint16_t mode, uint8_t* buffer) {
        return video_.vbe_get_mode_info(mode, buffer);
    }
    uint16_t vbe_set_mode(uint16_t mode) { return video_.vbe_set_mode(mode); }
    uint16_t vbe_set_window(uint16_t position) { return video_.vbe_set_window(position); }
    // The 64 KB that window A shows, at A000h.
    uint8_t* window() { return video_.window(); }
    void dac_write(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
        dac_set_index(index);
        dac_put(red, green, blue);
    }
    void dac_set_index(uint8_t index) { video_.dac_set_index(index); }  // port 3C8h
    void dac_put(uint8_t red, uint8_t green, uint8_t blue) {
        video_.dac_put(red, green, blue);
    }  // port 3C9h
    void dac_put_colours(const uint8_t* rgb, int count) { video_.dac_put_colours(rgb, count); }
    void wait_retrace();
    void crtc_write(uint8_t index, uint8_t value) { video_.crtc_write(index, value); }

    // ---- expanded memory (interrupt 67h) ----
    bool ems_present();
    uint16_t ems_free_pages() { return ems_.free_pages(); }
    uint16_t ems_page_frame() { return ems_.page_frame(); }
    std::optional<uint16_t> ems_allocate(uint16_t pages) { return ems_.allocate(pages); }
    bool ems_map_page(uint8_t physical, uint16_t logical, uint16_t handle) {
        return ems_.map_page(physical, logical, handle);
    }
    bool ems_release(uint16_t handle) { return ems_.release(handle); }
    uint8_t* ems_physical_page(uint8_t physical) {
        return ems_.physical_page(physical);
    }  // 16384 bytes

    // ---- mouse driver (interrupt 33h) ----
    uint16_t mouse_reset() { return mouse_.reset(); }  // FFFFh with a driver, 0 without
    void mouse_set_range(int axis, uint16_t minimum, uint16_t maximum) {  // 0 x, 1 y
        mouse_.set_range(axis, minimum, maximum);
    }
    void mouse_set_position(uint16_t x, uint16_t y) { mouse_.set_position(x, y); }
    MouseState mouse_get_state() { return mouse_.state(); }

    // ---- ports, timer and interrupt ----
    PortBus& ports() { return bus_; }
    void disable_interrupts() { clock_.disable_interrupts(); }
    void enable_interrupts() { clock_.enable_interrupts(); }
    InterruptVector hook_timer_interrupt(InterruptVector handler) {
        return clock_.hook_timer_interrupt(handler);
    }
    void unhook_timer_interrupt(InterruptVector previous) {
        clock_.unhook_timer_interrupt(previous);
    }
    void set_timer_divisor(uint16_t divisor) { clock_.set_timer_divisor(divisor); }
    void end_of_interrupt() { clock_.end_of_interrupt(); }
    void chain_timer_interrupt(InterruptVector previous) { clock_.chain_timer_interrupt(previous); }

    // ---- what the screen offers to point at (platform/host.h) ----
    // The program's targets on the screen it shows (none: an empty list), and the oldest tap on
    // one of them not yet taken.
    void publish_targets(std::span<const Target> targets) { targets_.publish(targets); }
    std::optional<Tap> take_tap() { return targets_.take(); }
    // For hosts: the targets, and a tap at (x, y) in the pixels of the mode on display (false
    // when it hits no target, and then nothing happens).
    std::span<const Target> targets() const { return targets_.all(); }
    bool tap(uint16_t x, uint16_t y) { return targets_.tap(x, y); }

    // ---- links to pages ----
    // The page a link or the command line asked for: the program opens it once its start-up
    // checks have passed, instead of waiting at its intro. Set by the host before the run.
    void open_link(std::optional<PageLink> link) { link_to_open_ = link; }
    std::optional<PageLink> link_to_open() const { return link_to_open_; }
    // The program tells which page it shows (nullopt: none); the host hears of each change.
    void show_link(std::optional<PageLink> link);
    std::optional<PageLink> shown_link() const { return shown_link_; }

    // ---- following files that are written anew while the program runs ----
    // Off unless the host turns it on (an author's MAGAZINE_FOLLOW): then the files the program
    // opens are looked at again every few frames, and file_changed tells once of each file whose
    // bytes changed, for the program to take the new one in.
    enum class Follow : uint8_t {
        off,
        stay,          // the reader stays on the page it shows
        changed_page,  // the reader goes to the first page that changed
    };
    void follow_files(Follow follow) { follow_ = follow; }
    Follow following() const { return follow_; }
    // True once after the file of the DOS name has changed (any case).
    bool file_changed(const char* name);

    // ---- for hosts and tests ----
    const MachineProfile& profile() const { return profile_; }
    Host& host() { return host_; }
    VideoMode video_mode() const { return video_.mode(); }
    int text_rows() const { return video_.text_rows(); }
    uint8_t cursor_row() const { return video_.cursor_row(); }
    uint8_t cursor_column() const { return video_.cursor_column(); }
    bool cursor_visible() const { return video_.cursor_visible(); }
    uint8_t cursor_start() const { return video_.cursor_start(); }
    uint8_t cursor_end() const { return video_.cursor_end(); }
    const uint8_t* video_memory() const { return video_.memory(); }
    const std::array<uint8_t, 768>& dac() const { return video_.dac(); }
    uint32_t window_base() const { return video_.window_base(); }
    uint64_t frame_count() const { return frames_; }  // frames shown: retraces and BIOS waits
    int refresh_hz() const { return video_mode() == VideoMode::vesa101 ? 60 : 70; }
    std::filesystem::path directory() const { return files_.directory(); }
    uint32_t bios_ticks() const { return clock_.bios_ticks(); }
    // Whether the screen on display was put there by show_text_screen (a stored text screen).
    bool showing_stored_screen() const { return video_.showing_stored_screen(); }
    // Keyboard controller input: a set-1 make code (or break code = make + 80h).
    void key_event(uint8_t code) { keyboard_.key_event(code); }
    void mouse_motion(int dx_mickeys, int dy_mickeys) { mouse_.motion(dx_mickeys, dy_mickeys); }
    void mouse_buttons(uint16_t buttons) { mouse_.buttons(buttons); }
    size_t key_buffer_size() const { return keyboard_.buffered(); }
    // Advances emulated time by frames sample frames: runs the timer's interrupts and mixes the
    // sound chip into stereo (left, right interleaved). Called by the host's audio clock. On a
    // PC with no sound chip of its own stereo may be null: then nothing is written.
    void render_audio(int16_t* stereo, size_t frames) {
        clock_.render_audio(stereo, frames, gf1_.get());
    }
    // For a host whose audio clock runs on the main flow's thread (headless, offline): from
    // now on every access to the PC comes from the calling thread, and the locks between the
    // main flow and the audio clock are taken with no locked instruction.
    void set_one_thread();
    Gf1* sound_chip() { return gf1_.get(); }
    uint16_t timer_divisor() const { return clock_.timer_divisor(); }
    InterruptVector timer_vector() const { return clock_.timer_vector(); }

private:
    void install_drivers_and_card();
    void idle_frame();

    Host& host_;
    bool terminal_line_open_ = false;
    std::optional<PageLink> link_to_open_, shown_link_;
    Follow follow_ = Follow::off;
    FollowedFiles followed_;
    std::vector<std::string> changed_files_;  // told of by file_changed
    MachineProfile profile_;
    std::vector<uint8_t> environment_;
    DosFiles files_;
    DosMemory memory_;
    Video video_;
    uint64_t frames_ = 0;
    KeyboardController keyboard_;
    Ems ems_;
    MouseDriver mouse_;
    Targets targets_;
    PortBus bus_;
    InterruptClock clock_;
    std::unique_ptr<Gf1> gf1_;
};

}  // namespace platform
