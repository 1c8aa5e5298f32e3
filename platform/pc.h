// The stand-in PC that the programs run on: DOS, the BIOS video and keyboard services, the
// keyboard controller port, the VESA extension and VGA registers, the expanded-memory manager,
// the mouse driver, the timer with its interrupt, and the I/O port bus with the sound chip.
//
// The programs see only these operations. A Host (host/) connects the PC to this machine: it
// shows the screen, delivers keys and mouse motion, and lets time pass at every retrace.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine_profile.h"
#include "platform/port_bus.h"

namespace platform {

class Host;
class Gf1;
class TimerDevice;
class Pic;

// exit_program ends the run from any depth by throwing this; only a program's entry catches it.
struct ProgramExit {
    int code;
};

// The host ends a run it cannot continue (window closed, script ran out) by throwing this.
struct HostStop {
    int code;
    std::string message;  // printed on stderr when not empty
};

constexpr uint8_t ACCESS_READ = 0;
constexpr uint8_t ACCESS_READ_WRITE = 2;

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_MEMORY_BYTES = 8000;      // 80 x 50 cells of character and attribute
constexpr uint32_t VIDEO_MEMORY_BYTES = 1024 * 1024;
constexpr uint32_t EMS_PAGE_BYTES = 16384;
constexpr int AUDIO_RATE = 48000;            // sample frames per second of the sound output
constexpr uint32_t PIT_CLOCK_HZ = 1193182;

struct KeyPress {
    uint8_t scan;       // BIOS scan code
    uint8_t character;  // character code, 0 for keys without one
};

struct MouseState {
    uint16_t buttons;  // bit 0 left, bit 1 right
    uint16_t x, y;
};

struct FarPointer {
    uint16_t segment, offset;
};

// An entry of the interrupt vector table: the handler and what it works on.
struct InterruptVector {
    void (*handler)(void* context) = nullptr;
    void* context = nullptr;
    bool operator==(const InterruptVector&) const = default;
};

enum class VideoMode : uint8_t { text = 0x03, vga13 = 0x13, vesa101 = 0xFF };

class Pc {
public:
    // dir is the current directory of DOS; environment the NAME=VALUE strings of the DOS
    // environment block, in order.
    Pc(Host& host, const MachineProfile& profile, std::filesystem::path dir,
       std::vector<std::string> environment);
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    // ---- DOS (interrupt 21h) ----
    // Names are zero-terminated DOS names of files in the current directory.
    std::optional<uint16_t> open_file(const char* name, uint8_t access);
    std::optional<uint16_t> create_file(const char* name);
    // Bytes actually read (0 at the end of the file); nullopt for a bad handle.
    std::optional<uint16_t> read_file(uint16_t handle, uint8_t* buffer, uint16_t count);
    std::optional<uint16_t> write_file(uint16_t handle, const uint8_t* buffer, uint16_t count);
    bool seek_file(uint16_t handle, uint32_t offset);
    // A file made by create_file takes the place of an older one of its name only when it is
    // closed after every write succeeded; until then the older file stays whole.
    bool close_file(uint16_t handle);
    // Prints the text up to its "$" at the text cursor, as the BIOS teletype does; mirrored to
    // the host's standard output as UTF-8.
    void print_string(const char* text);
    [[noreturn]] void exit_program(uint8_t code);
    bool resize_program_memory(uint16_t paragraphs);
    std::optional<uint16_t> allocate_memory(uint16_t paragraphs);
    bool free_memory(uint16_t segment);
    uint8_t* memory(uint16_t segment);  // conventional memory from segment:0000 on
    FarPointer get_interrupt_vector(uint8_t number);
    const std::vector<uint8_t>& read_environment() const { return environment_; }

    // ---- BIOS video and keyboard, keyboard controller ----
    void set_video_mode(uint8_t mode);  // 3 or 13h
    void load_8x8_font();
    void set_cursor_position(uint8_t row, uint8_t column);
    KeyPress read_key();          // waits for a key
    uint8_t read_scan_port();     // port 60h
    uint8_t* text_memory() { return text_.data(); }
    // set_video_mode (3), load_8x8_font, then the 8000 bytes of screen into the text memory.
    void show_text_screen(const uint8_t* screen);
    uint8_t* vga13_screen() { return video_.data(); }  // mode 13h, 64000 bytes at A000h

    // ---- VESA extension and VGA registers ----
    uint16_t vbe_get_info(uint8_t* buffer);                   // status word
    uint16_t vbe_get_mode_info(uint16_t mode, uint8_t* buffer);
    uint16_t vbe_set_mode(uint16_t mode);
    uint16_t vbe_set_window(uint16_t position);
    // The 64 KB that window A shows, at A000h.
    uint8_t* window() { return video_.data() + window_base_; }
    void dac_write(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
    void dac_set_index(uint8_t index);                        // port 3C8h
    void dac_put(uint8_t red, uint8_t green, uint8_t blue);   // port 3C9h, three writes
    void wait_retrace();
    void crtc_write(uint8_t index, uint8_t value);

    // ---- expanded memory (interrupt 67h) ----
    bool ems_present();
    uint16_t ems_free_pages();
    uint16_t ems_page_frame();
    std::optional<uint16_t> ems_allocate(uint16_t pages);
    bool ems_map_page(uint8_t physical, uint16_t logical, uint16_t handle);
    bool ems_release(uint16_t handle);
    uint8_t* ems_physical_page(uint8_t physical);  // 16384 bytes of the frame

    // ---- mouse driver (interrupt 33h) ----
    uint16_t mouse_reset();  // FFFFh with a driver, 0 without
    void mouse_set_range(int axis, uint16_t minimum, uint16_t maximum);  // 0 x, 1 y
    void mouse_set_position(uint16_t x, uint16_t y);
    MouseState mouse_get_state();

    // ---- ports, timer and interrupt ----
    PortBus& ports() { return bus_; }
    void disable_interrupts();
    void enable_interrupts();
    InterruptVector hook_timer_interrupt(InterruptVector handler);
    void unhook_timer_interrupt(InterruptVector previous);
    void set_timer_divisor(uint16_t divisor);
    void end_of_interrupt();
    void chain_timer_interrupt(InterruptVector previous);

    // ---- for hosts and tests ----
    const MachineProfile& profile() const { return profile_; }
    Host& host() { return host_; }
    VideoMode video_mode() const { return mode_; }
    int text_rows() const { return text_rows_; }
    uint8_t cursor_row() const { return cursor_row_; }
    uint8_t cursor_column() const { return cursor_column_; }
    bool cursor_visible() const { return !(cursor_start_ & 0x20); }
    uint8_t cursor_start() const { return cursor_start_ & 0x1F; }
    uint8_t cursor_end() const { return cursor_end_; }
    const uint8_t* video_memory() const { return video_.data(); }
    const std::array<uint8_t, 768>& dac() const { return dac_; }
    uint32_t window_base() const { return window_base_; }
    uint64_t frame_count() const { return frames_; }  // frames shown: retraces and BIOS waits
    int refresh_hz() const { return mode_ == VideoMode::vesa101 ? 60 : 70; }
    std::filesystem::path directory() const { return dir_; }
    uint32_t bios_ticks() const { return bios_ticks_; }
    // Whether the screen on display was put there by show_text_screen (a stored text screen).
    bool showing_stored_screen() const { return stored_screen_; }
    // Keyboard controller input: a set-1 make code (or break code = make + 80h).
    void key_event(uint8_t code);
    void mouse_motion(int dx_mickeys, int dy_mickeys);
    void mouse_buttons(uint16_t buttons);
    size_t key_buffer_size() const { return key_count_; }
    // Advances emulated time by frames sample frames: runs the timer's interrupts and mixes the
    // sound chip into stereo (left, right interleaved). Called by the host's audio clock.
    void render_audio(int16_t* stereo, size_t frames);
    Gf1* sound_chip() { return gf1_.get(); }
    uint16_t timer_divisor() const;
    InterruptVector timer_vector() const { return timer_vector_; }

private:
    struct DosFile;
    void teletype(uint8_t ch);
    void scroll_up();
    void push_key(KeyPress key);
    static void bios_timer_handler(void* context);

    Host& host_;
    MachineProfile profile_;
    std::filesystem::path dir_;
    std::vector<uint8_t> environment_;

    // DOS
    std::vector<std::unique_ptr<DosFile>> files_;  // index = handle - 5
    std::vector<uint8_t> conventional_;            // 1 MB of real-mode address space
    uint16_t program_paragraphs_;                  // size of the program's memory block
    struct Block {
        uint16_t segment, paragraphs;
    };
    std::vector<Block> blocks_;  // allocated blocks, by segment

    // video
    VideoMode mode_ = VideoMode::text;
    std::array<uint8_t, TEXT_MEMORY_BYTES> text_{};
    int text_rows_ = 25;
    uint8_t cursor_row_ = 0, cursor_column_ = 0;
    uint8_t cursor_start_ = 6, cursor_end_ = 7;
    std::vector<uint8_t> video_;
    uint32_t window_base_ = 0;
    std::array<uint8_t, 768> dac_{};
    uint8_t dac_index_ = 0;
    uint64_t frames_ = 0;
    uint8_t crtc_max_scan_ = 0;
    bool stored_screen_ = false;

    // keyboard
    std::array<KeyPress, 16> key_ring_{};  // 15 usable entries, as the BIOS buffer
    size_t key_head_ = 0, key_count_ = 0;
    uint8_t port60_ = 0;
    bool shift_l_ = false, shift_r_ = false, ctrl_ = false, alt_ = false, caps_ = false;
    bool num_ = false;
    bool caps_held_ = false, num_held_ = false;  // a held lock key toggles only once
    uint8_t alt_input_ = 0;                      // the code typed with Alt on the keypad
    bool extended_prefix_ = false;

    // EMS
    std::vector<uint8_t> ems_;
    std::vector<int> ems_owner_;  // handle owning each logical page of the store, -1 free
    struct EmsHandle {
        bool used = false;
        std::vector<uint32_t> pages;  // store pages of the handle's logical pages
    };
    std::vector<EmsHandle> ems_handles_;
    std::array<uint8_t*, 4> ems_frame_{};
    std::vector<uint8_t> ems_unmapped_;

    // mouse
    bool mouse_reset_done_ = false;
    int mouse_x_ = 0, mouse_y_ = 0;
    int mouse_min_[2] = {0, 0}, mouse_max_[2] = {639, 199};
    int mickey_x_ = 0, mickey_y_ = 0;  // motion not yet turned into position
    uint16_t mouse_buttons_ = 0;

    // ports, timer and interrupt
    PortBus bus_;
    std::unique_ptr<Gf1> gf1_;
    std::unique_ptr<TimerDevice> timer_;  // the 8254 at ports 40h..43h
    std::unique_ptr<Pic> pic_;            // the 8259 at port 20h
    InterruptVector timer_vector_;
    std::mutex irq_lock_;
    uint32_t bios_ticks_ = 0;
    uint64_t audio_clock_ = 0;  // PIT clocks x AUDIO_RATE since the last interrupt
};

}  // namespace platform
