#include "platform/pc.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <system_error>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/gf1.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/timer.h"

namespace platform {

namespace {

constexpr uint16_t PSP_SEGMENT = 0x0800;
constexpr uint16_t TOP_OF_MEMORY = 0xA000;       // end of conventional memory
constexpr uint16_t EMM_DEVICE_SEGMENT = 0x0070;  // device header of the memory manager
constexpr uint16_t BIOS_IRET_SEGMENT = 0xF000;
constexpr uint16_t EMS_FRAME_SEGMENT = 0xE000;
constexpr uint16_t FIRST_HANDLE = 5;
constexpr size_t MAX_FILES = 15;
constexpr uint8_t DEFAULT_ATTRIBUTE = 0x07;

// The VGA's default colours after a mode set: 16 colours, 16 greys, then 9 blocks of 24 hues
// at three intensities and three saturations, then black.
std::array<uint8_t, 768> default_dac() {
    std::array<uint8_t, 768> d{};
    const uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) d[3 * i + c] = ega[i][c];
    const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) d[3 * (16 + i)] = d[3 * (16 + i) + 1] = d[3 * (16 + i) + 2] = grey[i];
    // Each block: a ramp of 24 hues around the colour wheel through five levels from low to
    // high, at three intensities and three saturations.
    const uint8_t levels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                  {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                  {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    int index = 32;
    for (const auto& v : levels) {
        const int lo = v[0], hi = v[4];
        // blue to red to yellow to green to cyan and back to blue
        for (int s = 0; s < 24; ++s, ++index) {
            int r, g, b;
            const int q = s / 4, k = s % 4;
            const int up = v[k], down = v[4 - k];
            switch (q) {
                case 0: r = up; g = lo; b = hi; break;
                case 1: r = hi; g = lo; b = down; break;
                case 2: r = hi; g = up; b = lo; break;
                case 3: r = down; g = hi; b = lo; break;
                case 4: r = lo; g = hi; b = up; break;
                default: r = lo; g = down; b = hi; break;
            }
            d[3 * index] = static_cast<uint8_t>(r);
            d[3 * index + 1] = static_cast<uint8_t>(g);
            d[3 * index + 2] = static_cast<uint8_t>(b);
        }
    }
    return d;
}

thread_local bool in_interrupt = false;

bool plain_dos_name(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    }
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

struct Pc::DosFile {
    std::FILE* file = nullptr;
    bool created = false;  // made by create_file: written to temp, renamed onto target at close
    bool failed = false;
    std::filesystem::path target, temp;
};

Pc::Pc(Host& host, const MachineProfile& profile, std::filesystem::path dir,
       std::vector<std::string> environment)
    : host_(host),
      profile_(profile),
      dir_(std::move(dir)),
      conventional_(1 << 20),
      program_paragraphs_(TOP_OF_MEMORY - PSP_SEGMENT),
      video_(VIDEO_MEMORY_BYTES + 65536),
      ems_(static_cast<size_t>(profile.ems_pages) * EMS_PAGE_BYTES),
      ems_owner_(profile.ems_pages, -1),
      ems_unmapped_(EMS_PAGE_BYTES) {
    for (const std::string& s : environment) {
        environment_.insert(environment_.end(), s.begin(), s.end());
        environment_.push_back(0);
    }
    environment_.push_back(0);
    if (profile_.emm) std::memcpy(memory(EMM_DEVICE_SEGMENT) + 10, "EMMXXXX0", 8);
    ems_frame_.fill(ems_unmapped_.data());
    dac_ = default_dac();
    set_video_mode(3);

    timer_ = std::make_unique<TimerDevice>();
    pic_ = std::make_unique<Pic>();
    bus_.attach(0x40, 0x43, timer_.get());
    bus_.attach(0x20, 0x21, pic_.get());
    timer_vector_ = {&Pc::bios_timer_handler, this};
    if (profile_.gus) {
        gf1_ = std::make_unique<Gf1>(profile_.gus_port);
        bus_.attach(profile_.gus_port, static_cast<uint16_t>(profile_.gus_port + 0x107), gf1_.get());
    }
}

Pc::~Pc() {
    for (auto& f : files_) {
        if (!f) continue;
        if (f->file) std::fclose(f->file);
        if (f->created) {
            std::error_code ec;
            std::filesystem::remove(f->temp, ec);
        }
    }
}

// ---------------------------------------------------------------- DOS files

namespace {

// The file of the directory that a DOS name stands for: DOS names know no case.
std::filesystem::path dos_path(const std::filesystem::path& dir, const char* name) {
    std::filesystem::path exact = dir / name;
    std::error_code ec;
    if (std::filesystem::exists(exact, ec)) return exact;
    const std::string wanted = name;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string have = entry.path().filename().string();
        if (have.size() == wanted.size() &&
            std::equal(have.begin(), have.end(), wanted.begin(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
            }))
            return entry.path();
    }
    return exact;
}

}  // namespace

std::optional<uint16_t> Pc::open_file(const char* name, uint8_t access) {
    if (!plain_dos_name(name) || access > 2) return std::nullopt;
    const std::filesystem::path path = dos_path(dir_, name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), access == ACCESS_READ ? "rb" : "r+b");
    if (!f && access != ACCESS_READ) f = std::fopen(path.c_str(), "rb");  // a read-only install
    if (!f) return std::nullopt;
    auto file = std::make_unique<DosFile>();
    file->file = f;
    for (size_t i = 0; i < MAX_FILES; ++i) {
        if (i == files_.size()) files_.emplace_back();
        if (!files_[i]) {
            files_[i] = std::move(file);
            return static_cast<uint16_t>(FIRST_HANDLE + i);
        }
    }
    std::fclose(f);
    return std::nullopt;
}

std::optional<uint16_t> Pc::create_file(const char* name) {
    if (!plain_dos_name(name)) return std::nullopt;
    size_t slot = 0;
    while (slot < files_.size() && files_[slot]) ++slot;
    if (slot == MAX_FILES) return std::nullopt;
    auto file = std::make_unique<DosFile>();
    file->created = true;
    file->target = dos_path(dir_, name);  // an existing file of the name in another case
    file->temp = dir_ / ("." + std::string(name) + ".tmp" + std::to_string(::getpid()));
    std::error_code ec;
    if (std::filesystem::is_directory(file->target, ec)) return std::nullopt;
    file->file = std::fopen(file->temp.c_str(), "wb");
    if (!file->file) return std::nullopt;
    if (slot == files_.size()) files_.emplace_back();
    files_[slot] = std::move(file);
    return static_cast<uint16_t>(FIRST_HANDLE + slot);
}

std::optional<uint16_t> Pc::read_file(uint16_t handle, uint8_t* buffer, uint16_t count) {
    size_t i = static_cast<size_t>(handle) - FIRST_HANDLE;
    if (handle < FIRST_HANDLE || i >= files_.size() || !files_[i]) return std::nullopt;
    return static_cast<uint16_t>(std::fread(buffer, 1, count, files_[i]->file));
}

std::optional<uint16_t> Pc::write_file(uint16_t handle, const uint8_t* buffer, uint16_t count) {
    size_t i = static_cast<size_t>(handle) - FIRST_HANDLE;
    if (handle < FIRST_HANDLE || i >= files_.size() || !files_[i]) return std::nullopt;
    size_t n = std::fwrite(buffer, 1, count, files_[i]->file);
    if (n != count) files_[i]->failed = true;
    return static_cast<uint16_t>(n);
}

bool Pc::seek_file(uint16_t handle, uint32_t offset) {
    size_t i = static_cast<size_t>(handle) - FIRST_HANDLE;
    if (handle < FIRST_HANDLE || i >= files_.size() || !files_[i]) return false;
    return std::fseek(files_[i]->file, static_cast<long>(offset), SEEK_SET) == 0;
}

bool Pc::close_file(uint16_t handle) {
    size_t i = static_cast<size_t>(handle) - FIRST_HANDLE;
    if (handle < FIRST_HANDLE || i >= files_.size() || !files_[i]) return false;
    std::unique_ptr<DosFile> f = std::move(files_[i]);
    bool ok = std::fflush(f->file) == 0;
    if (f->created) ok = ::fsync(::fileno(f->file)) == 0 && ok;  // on the disk before the rename
    ok = std::fclose(f->file) == 0 && ok;
    if (!f->created) return ok;
    std::error_code ec;
    if (ok && !f->failed) {
        std::filesystem::rename(f->temp, f->target, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(f->temp, ec);
    return false;
}

// ---------------------------------------------------------------- DOS console, exit, memory

void Pc::print_string(const char* text) {
    std::string mirror;
    bool visible = false;
    for (const char* p = text; *p != '$'; ++p) {
        uint8_t ch = static_cast<uint8_t>(*p);
        teletype(ch);
        if (ch == '\n') {
            mirror += '\n';
        } else if (ch != '\r' && ch != 7) {
            append_utf8(mirror, cp437_to_unicode(ch));
            visible = true;
        }
    }
    // Text that only moves the cursor (line feeds) has nothing to read in the terminal.
    if (visible) {
        std::cout << mirror;
        std::cout.flush();
    }
}

void Pc::teletype(uint8_t ch) {
    if (mode_ != VideoMode::text) return;
    switch (ch) {
        case '\r': cursor_column_ = 0; return;
        case '\n':
            if (cursor_row_ + 1 >= text_rows_) scroll_up();
            else ++cursor_row_;
            return;
        case 7: return;
        case 8:
            if (cursor_column_ > 0) --cursor_column_;
            return;
        default: break;
    }
    text_[(cursor_row_ * TEXT_COLUMNS + cursor_column_) * 2] = ch;
    if (++cursor_column_ == TEXT_COLUMNS) {
        cursor_column_ = 0;
        if (cursor_row_ + 1 >= text_rows_) scroll_up();
        else ++cursor_row_;
    }
}

void Pc::scroll_up() {
    const size_t row_bytes = TEXT_COLUMNS * 2;
    std::memmove(text_.data(), text_.data() + row_bytes, row_bytes * (text_rows_ - 1));
    uint8_t* last = text_.data() + row_bytes * (text_rows_ - 1);
    for (int c = 0; c < TEXT_COLUMNS; ++c) {
        last[2 * c] = ' ';
        last[2 * c + 1] = DEFAULT_ATTRIBUTE;
    }
}

void Pc::exit_program(uint8_t code) { throw ProgramExit{code}; }

bool Pc::resize_program_memory(uint16_t paragraphs) {
    uint32_t end = static_cast<uint32_t>(PSP_SEGMENT) + paragraphs;
    if (end > TOP_OF_MEMORY) return false;
    for (const Block& b : blocks_)
        if (b.segment < end) return false;
    program_paragraphs_ = paragraphs;
    return true;
}

std::optional<uint16_t> Pc::allocate_memory(uint16_t paragraphs) {
    // First fit in the free memory above the program, as DOS does by default. Each block is
    // preceded by its one-paragraph memory control block.
    uint32_t start = static_cast<uint32_t>(PSP_SEGMENT) + program_paragraphs_ + 1;
    std::sort(blocks_.begin(), blocks_.end(),
              [](const Block& a, const Block& b) { return a.segment < b.segment; });
    for (size_t i = 0; i <= blocks_.size(); ++i) {
        uint32_t limit = i < blocks_.size() ? blocks_[i].segment - 1u : TOP_OF_MEMORY;
        if (start + paragraphs <= limit) {
            blocks_.push_back({static_cast<uint16_t>(start), paragraphs});
            std::memset(memory(static_cast<uint16_t>(start)), 0, static_cast<size_t>(paragraphs) * 16);
            return static_cast<uint16_t>(start);
        }
        if (i < blocks_.size()) start = blocks_[i].segment + static_cast<uint32_t>(blocks_[i].paragraphs) + 1;
    }
    return std::nullopt;
}

bool Pc::free_memory(uint16_t segment) {
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [&](const Block& b) { return b.segment == segment; });
    if (it == blocks_.end()) return false;
    blocks_.erase(it);
    return true;
}

uint8_t* Pc::memory(uint16_t segment) { return conventional_.data() + static_cast<size_t>(segment) * 16; }

FarPointer Pc::get_interrupt_vector(uint8_t number) {
    if (number == 0x67 && profile_.emm) return {EMM_DEVICE_SEGMENT, 0x0000};
    return {BIOS_IRET_SEGMENT, 0xFF53};
}

// ---------------------------------------------------------------- BIOS video and keyboard

void Pc::set_video_mode(uint8_t mode) {
    stored_screen_ = false;
    dac_ = default_dac();
    cursor_row_ = cursor_column_ = 0;
    if (mode == 0x13) {
        mode_ = VideoMode::vga13;
        std::fill(video_.begin(), video_.begin() + 65536, 0);
        return;
    }
    mode_ = VideoMode::text;
    text_rows_ = 25;
    cursor_start_ = 0x0D;  // an underline in the 16-line character cell
    cursor_end_ = 0x0E;
    for (int i = 0; i < TEXT_MEMORY_BYTES; i += 2) {
        text_[i] = ' ';
        text_[i + 1] = DEFAULT_ATTRIBUTE;
    }
}

void Pc::load_8x8_font() {
    if (mode_ != VideoMode::text) return;
    text_rows_ = 50;
    cursor_start_ = 6;
    cursor_end_ = 7;
}

void Pc::show_text_screen(const uint8_t* screen) {
    set_video_mode(3);
    load_8x8_font();
    std::memcpy(text_.data(), screen, TEXT_MEMORY_BYTES);
    stored_screen_ = true;
}

void Pc::set_cursor_position(uint8_t row, uint8_t column) {
    cursor_row_ = row;
    cursor_column_ = column;
}

void Pc::push_key(KeyPress key) {
    if (key_count_ >= 15) return;  // the buffer is full: the BIOS beeps and drops the key
    key_ring_[(key_head_ + key_count_) % key_ring_.size()] = key;
    ++key_count_;
}

KeyPress Pc::read_key() {
    // The monitor's frames go on while the BIOS waits (the text cursor keeps blinking).
    while (key_count_ == 0) {
        ++frames_;
        host_.idle(*this);
    }
    KeyPress k = key_ring_[key_head_];
    key_head_ = (key_head_ + 1) % key_ring_.size();
    --key_count_;
    return k;
}

uint8_t Pc::read_scan_port() { return port60_; }

void Pc::key_event(uint8_t code) {
    port60_ = code;
    if (code == 0xE0) {
        extended_prefix_ = true;
        return;
    }
    const bool extended = extended_prefix_;
    extended_prefix_ = false;
    const bool release = code & 0x80;
    const uint8_t make = code & 0x7F;
    switch (make) {
        case 0x2A: if (!extended) shift_l_ = !release; return;
        case 0x36: shift_r_ = !release; return;
        case 0x1D: ctrl_ = !release; return;
        case 0x38:
            alt_ = !release;
            // Letting go of Alt types the character whose code was keyed in on the keypad;
            // the keyboard's repeats of a held Alt leave the count alone.
            if (!release) return;
            if (alt_input_ != 0) push_key({0, alt_input_});
            alt_input_ = 0;
            return;
        case 0x3A:
            if (!release && !caps_held_) caps_ = !caps_;
            caps_held_ = !release;
            return;
        case 0x45:
            if (!release && !num_held_) num_ = !num_;
            num_held_ = !release;
            return;
        default: break;
    }
    if (release) return;
    if (alt_ && !ctrl_ && is_keypad_digit(make, extended)) {
        alt_input_ = static_cast<uint8_t>(alt_input_ * 10 + keypad_digit(make));
        return;
    }
    alt_input_ = 0;
    Modifiers m{shift_l_ || shift_r_, ctrl_, alt_, caps_, num_};
    if (auto key = bios_key(make, extended, m)) push_key(*key);
}

// ---------------------------------------------------------------- VESA and VGA

uint16_t Pc::vbe_get_info(uint8_t* buffer) {
    if (!profile_.vesa) return 0x4F00;  // no extension: the call leaves AX as it was
    std::memset(buffer, 0, 512);
    std::memcpy(buffer, "VESA", 4);
    buffer[4] = 0x02;  // version 1.2
    buffer[5] = 0x01;
    buffer[18] = static_cast<uint8_t>(VIDEO_MEMORY_BYTES / 65536);  // memory in 64 KB blocks
    return profile_.vesa_status;
}

uint16_t Pc::vbe_get_mode_info(uint16_t mode, uint8_t* buffer) {
    if (!profile_.vesa) return 0x4F01;
    if (mode != 0x101) return 0x014F;
    std::memset(buffer, 0, 256);
    auto put16 = [&](int at, uint16_t v) {
        buffer[at] = static_cast<uint8_t>(v);
        buffer[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(0, 0x009B);  // supported, colour, graphics
    buffer[2] = 0x07;  // window A: exists, readable, writable
    put16(4, profile_.granularity);
    put16(6, 64);
    put16(8, 0xA000);
    put16(16, 640);
    put16(18, 640);
    put16(20, 480);
    buffer[22] = 8;
    buffer[23] = 16;
    buffer[24] = 1;
    buffer[25] = 8;
    buffer[27] = 4;  // packed pixel
    return 0x004F;
}

uint16_t Pc::vbe_set_mode(uint16_t mode) {
    if (!profile_.vesa || mode != 0x101) return 0x014F;
    mode_ = VideoMode::vesa101;
    stored_screen_ = false;
    std::fill(video_.begin(), video_.end(), 0);
    window_base_ = 0;
    dac_ = default_dac();
    return 0x004F;
}

uint16_t Pc::vbe_set_window(uint16_t position) {
    uint64_t base = static_cast<uint64_t>(position) * profile_.granularity * 1024;
    window_base_ = static_cast<uint32_t>(std::min<uint64_t>(base, VIDEO_MEMORY_BYTES));
    return 0x004F;
}

void Pc::dac_write(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    dac_set_index(index);
    dac_put(red, green, blue);
}

void Pc::dac_set_index(uint8_t index) { dac_index_ = index; }

void Pc::dac_put(uint8_t red, uint8_t green, uint8_t blue) {
    dac_[3 * dac_index_] = red & 0x3F;
    dac_[3 * dac_index_ + 1] = green & 0x3F;
    dac_[3 * dac_index_ + 2] = blue & 0x3F;
    ++dac_index_;
}

void Pc::wait_retrace() {
    ++frames_;
    host_.retrace(*this);
}

void Pc::crtc_write(uint8_t index, uint8_t value) {
    if (index == 0x0A) cursor_start_ = value;
    else if (index == 0x0B) cursor_end_ = value;
    else if (index == 0x09) crtc_max_scan_ = value;
}

// ---------------------------------------------------------------- expanded memory

bool Pc::ems_present() {
    FarPointer v = get_interrupt_vector(0x67);
    const uint8_t* p = memory(v.segment) + 10;
    return p[0] == 'E' && p[1] == 'M' && p[2] == 'M';
}

uint16_t Pc::ems_free_pages() {
    if (!profile_.emm) return 0;
    return static_cast<uint16_t>(std::count(ems_owner_.begin(), ems_owner_.end(), -1));
}

uint16_t Pc::ems_page_frame() { return profile_.emm ? EMS_FRAME_SEGMENT : 0; }

std::optional<uint16_t> Pc::ems_allocate(uint16_t pages) {
    if (!profile_.emm || pages == 0 || pages > ems_free_pages()) return std::nullopt;
    size_t h = 0;
    while (h < ems_handles_.size() && ems_handles_[h].used) ++h;
    if (h == ems_handles_.size()) ems_handles_.emplace_back();
    EmsHandle& handle = ems_handles_[h];
    handle.used = true;
    handle.pages.clear();
    for (uint32_t p = 0; p < ems_owner_.size() && handle.pages.size() < pages; ++p) {
        if (ems_owner_[p] == -1) {
            ems_owner_[p] = static_cast<int>(h);
            handle.pages.push_back(p);
        }
    }
    return static_cast<uint16_t>(h + 1);
}

bool Pc::ems_map_page(uint8_t physical, uint16_t logical, uint16_t handle) {
    if (!profile_.emm || physical > 3 || handle == 0 || handle > ems_handles_.size()) return false;
    EmsHandle& h = ems_handles_[handle - 1];
    if (!h.used) return false;
    if (logical == 0xFFFF) {
        ems_frame_[physical] = ems_unmapped_.data();
        return true;
    }
    if (logical >= h.pages.size()) return false;
    ems_frame_[physical] = ems_.data() + static_cast<size_t>(h.pages[logical]) * EMS_PAGE_BYTES;
    return true;
}

bool Pc::ems_release(uint16_t handle) {
    if (!profile_.emm || handle == 0 || handle > ems_handles_.size()) return false;
    EmsHandle& h = ems_handles_[handle - 1];
    if (!h.used) return false;
    for (uint32_t p : h.pages) {
        uint8_t* page = ems_.data() + static_cast<size_t>(p) * EMS_PAGE_BYTES;
        for (auto& f : ems_frame_)
            if (f == page) f = ems_unmapped_.data();
        ems_owner_[p] = -1;
    }
    h = EmsHandle{};
    return true;
}

uint8_t* Pc::ems_physical_page(uint8_t physical) { return ems_frame_[physical & 3]; }

// ---------------------------------------------------------------- mouse driver

uint16_t Pc::mouse_reset() {
    if (!profile_.mouse) return 0;
    mouse_reset_done_ = true;
    mouse_min_[0] = 0;
    mouse_max_[0] = 639;
    mouse_min_[1] = 0;
    mouse_max_[1] = 199;
    mouse_x_ = 320;
    mouse_y_ = 100;
    mickey_x_ = mickey_y_ = 0;
    return 0xFFFF;
}

void Pc::mouse_set_range(int axis, uint16_t minimum, uint16_t maximum) {
    if (!profile_.mouse || axis < 0 || axis > 1) return;
    int lo = std::min<int>(minimum, maximum), hi = std::max<int>(minimum, maximum);
    mouse_min_[axis] = lo;
    mouse_max_[axis] = hi;
    int& pos = axis == 0 ? mouse_x_ : mouse_y_;
    pos = std::clamp(pos, lo, hi);
}

void Pc::mouse_set_position(uint16_t x, uint16_t y) {
    if (!profile_.mouse) return;
    mouse_x_ = std::clamp<int>(x, mouse_min_[0], mouse_max_[0]);
    mouse_y_ = std::clamp<int>(y, mouse_min_[1], mouse_max_[1]);
}

MouseState Pc::mouse_get_state() {
    if (!profile_.mouse) return {0, 0, 0};
    return {mouse_buttons_, static_cast<uint16_t>(mouse_x_), static_cast<uint16_t>(mouse_y_)};
}

void Pc::mouse_motion(int dx, int dy) {
    // The driver's default ratio: 8 mickeys per 8 pixels across, 16 mickeys per 8 pixels down.
    // Counted wide, so that no motion a script can give overflows.
    const int64_t mx = static_cast<int64_t>(mickey_x_) + dx;
    const int64_t my = static_cast<int64_t>(mickey_y_) + dy;
    const int64_t px = mx, py = my / 2;
    mickey_x_ = static_cast<int>(mx - px);
    mickey_y_ = static_cast<int>(my - py * 2);
    mouse_x_ = static_cast<int>(std::clamp<int64_t>(mouse_x_ + px, mouse_min_[0], mouse_max_[0]));
    mouse_y_ = static_cast<int>(std::clamp<int64_t>(mouse_y_ + py, mouse_min_[1], mouse_max_[1]));
}

void Pc::mouse_buttons(uint16_t buttons) { mouse_buttons_ = buttons & 3; }

// ---------------------------------------------------------------- timer and interrupt

void Pc::disable_interrupts() {
    if (in_interrupt) return;
    irq_lock_.lock();
}

void Pc::enable_interrupts() {
    if (in_interrupt) return;
    irq_lock_.unlock();
}

InterruptVector Pc::hook_timer_interrupt(InterruptVector handler) {
    InterruptVector old = timer_vector_;
    timer_vector_ = handler;
    return old;
}

void Pc::unhook_timer_interrupt(InterruptVector previous) { timer_vector_ = previous; }

void Pc::set_timer_divisor(uint16_t divisor) {
    bus_.out8(0x43, 0x36);
    bus_.out8(0x40, static_cast<uint8_t>(divisor));
    bus_.out8(0x40, static_cast<uint8_t>(divisor >> 8));
}

void Pc::end_of_interrupt() { bus_.out8(0x20, 0x20); }

void Pc::chain_timer_interrupt(InterruptVector previous) {
    if (previous.handler) previous.handler(previous.context);
}

void Pc::bios_timer_handler(void* context) {
    Pc* pc = static_cast<Pc*>(context);
    ++pc->bios_ticks_;
    pc->end_of_interrupt();
}

uint16_t Pc::timer_divisor() const { return timer_->divisor(); }

void Pc::render_audio(int16_t* stereo, size_t frames) {
    // Emulated time is counted in PIT clocks x AUDIO_RATE, so that both the sample clock and the
    // timer's interrupt period are whole numbers.
    constexpr size_t PENDING_FRAMES = 4;
    while (frames > 0) {
        uint32_t clocks = 0;
        if (timer_->take_restart(clocks)) audio_clock_ = 0;
        const uint64_t period = static_cast<uint64_t>(clocks) * AUDIO_RATE;
        size_t n = frames;
        if (audio_clock_ >= period) {
            // The interrupt is due. While the main flow has interrupts disabled it stays pending
            // and time goes on a few samples at a time; the audio clock never waits for it.
            std::unique_lock<std::mutex> lock(irq_lock_, std::try_to_lock);
            if (lock.owns_lock()) {
                // One interrupt is served however long it was pending, as the controller holds
                // only one request.
                audio_clock_ = (audio_clock_ - period) % period;
                struct InInterrupt {
                    InInterrupt() { in_interrupt = true; }
                    ~InInterrupt() { in_interrupt = false; }
                } scope;
                const InterruptVector v = timer_vector_;
                if (v.handler) v.handler(v.context);
                continue;
            }
            n = std::min(frames, PENDING_FRAMES);
        } else {
            const uint64_t until = (period - audio_clock_ + PIT_CLOCK_HZ - 1) / PIT_CLOCK_HZ;
            n = static_cast<size_t>(std::min<uint64_t>(until, frames));
        }
        if (gf1_) gf1_->mix(stereo, n);
        else std::memset(stereo, 0, n * 2 * sizeof(int16_t));
        stereo += 2 * n;
        frames -= n;
        audio_clock_ += n * static_cast<uint64_t>(PIT_CLOCK_HZ);
    }
}

}  // namespace platform
