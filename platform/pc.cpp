/*
 * Joins the separate services into one machine and holds the behaviour that spans several of them.
 * Waiting is driven by the host: each wait counts a frame and calls the host, which can deliver
 * keys or taps before the loop looks again. Open files feed the list of followed names, which
 * wait_retrace checks and file_changed empties one name at a time.
 */
#include "platform/pc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/cp437.h"
#include "platform/gf1.h"
#include "platform/host.h"

namespace platform {

namespace {

constexpr uint16_t EMM_DEVICE_SEGMENT = 0x0070;  // device header of the memory manager
constexpr uint16_t BIOS_IRET_SEGMENT = 0xF000;

}  // namespace

Pc::Pc(Host& host, const MachineProfile& profile, std::filesystem::path dir,
       std::vector<std::string> environment)
    : host_(host),
      profile_(profile),
      files_(std::move(dir)),
      video_(profile_),
      ems_(profile_),
      mouse_(profile_.mouse),
      clock_(bus_) {
    // Each string ends in a zero and one more zero ends the block: A=1 and B=2 become
    // A=1,0,B=2,0,0.
    for (const std::string& s : environment) {
        environment_.insert(environment_.end(), s.begin(), s.end());
        environment_.push_back(0);
    }
    environment_.push_back(0);
    install_drivers_and_card();
}

// Defined here, where Gf1 is a complete type; the header only declares it, and unique_ptr needs
// the whole type to delete it.
Pc::~Pc() = default;

// The memory manager's device header, and the sound card on its ports (after a reset, the
// same card put back as new).
void Pc::install_drivers_and_card() {
    if (profile_.emm) std::memcpy(memory(EMM_DEVICE_SEGMENT) + 10, "EMMXXXX0", 8);
    if (profile_.gus) {
        // The existing chip is kept across a reset, so pointers from sound_chip() stay valid; only
        // its attachment to the new bus is made again.
        if (gf1_) gf1_->reset();
        else gf1_ = std::make_unique<Gf1>(profile_.gus_port);
        bus_.attach(profile_.gus_port, static_cast<uint16_t>(profile_.gus_port + 0x107),
                    &gf1_->ports());
    }
}

void Pc::reset() {
    files_.close_all();
    memory_.reset();
    video_.reset();
    frames_ = 0;
    shown_link_.reset();
    followed_.clear();
    changed_files_.clear();
    keyboard_ = KeyboardController{};
    ems_.reset();
    mouse_ = MouseDriver(profile_.mouse);
    targets_ = Targets{};
    bus_ = PortBus{};
    clock_.reset();
    // Must follow the clearing of memory, which wipes the manager's name, and the replacement of
    // the bus, which drops the card's ports.
    install_drivers_and_card();
}

bool Pc::close_file(uint16_t handle) {
    std::filesystem::path saved;
    const bool ok = files_.close(handle, &saved);
    // The path stays empty unless the close put a made file in place, so closing a file that was
    // only read tells the host nothing.
    if (!saved.empty()) host_.file_saved(*this, saved);
    return ok;
}

void Pc::print_string(const char* text) {
    std::string copy;
    bool visible = false;
    for (const char* p = text; *p != '$'; ++p) {
        const uint8_t ch = static_cast<uint8_t>(*p);
        video_.teletype(ch);
        // Carriage returns and the bell reach the screen but not the copy: "Hi", CR, LF gives "Hi"
        // and a line feed, leaving the terminal's line closed.
        if (ch == '\n') {
            copy += '\n';
        } else if (ch != '\r' && ch != 7) {
            append_utf8(copy, cp437_to_unicode(ch));
            visible = true;
        }
    }
    // Text that only moves the cursor (line feeds) has nothing to read in the terminal.
    if (visible) {
        host_.terminal(copy);
        terminal_line_open_ = copy.back() != '\n';
    }
}

void Pc::show_link(std::optional<PageLink> link) {
    if (link == shown_link_) return;
    // Stored before the call, so a host that asks for shown_link() inside reading() gets the new
    // page.
    shown_link_ = link;
    host_.reading(*this, link);
}

void Pc::exit_program(uint8_t code) { throw ProgramExit{code}; }

FarPointer Pc::get_interrupt_vector(uint8_t number) {
    if (number == 0x67 && profile_.emm) return {EMM_DEVICE_SEGMENT, 0x0000};
    return {BIOS_IRET_SEGMENT, 0xFF53};
}

// The monitor's frames go on while the BIOS waits (the text cursor keeps blinking).
void Pc::idle_frame() {
    ++frames_;
    host_.idle(*this);
}

KeyPress Pc::read_key() {
    while (keyboard_.buffered() == 0) idle_frame();
    return keyboard_.take_key();
}

Pc::KeyOrTap Pc::read_key_or_tap() {
    while (keyboard_.buffered() == 0 && !targets_.tapped()) idle_frame();
    // Both may have arrived in the same idle frame; the tap then stays queued for the next call.
    if (keyboard_.buffered() != 0) return {keyboard_.take_key(), std::nullopt};
    return {std::nullopt, targets_.take()};
}

void Pc::wait_retrace() {
    ++frames_;
    host_.retrace(*this);
    constexpr uint64_t LOOK_EVERY = 12;  // frames: five looks a second
    // The frame count also grows in idle_frame, but only a retrace that lands on a multiple of 12
    // looks. A file that changes twice before the program asks is listed once.
    if (follow_ != Follow::off && frames_ % LOOK_EVERY == 0)
        for (std::string& name : followed_.look(files_))
            if (std::find(changed_files_.begin(), changed_files_.end(), name) ==
                changed_files_.end())
                changed_files_.push_back(std::move(name));
}

namespace {

std::string lower_name(const char* name) {
    std::string s(name);
    // tolower is undefined for negative values, which a plain char above 7Fh can be, hence the
    // cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void Pc::set_one_thread() {
    clock_.set_one_thread();
    if (gf1_) gf1_->set_one_thread();
}

std::optional<uint16_t> Pc::open_file(const char* name, uint8_t access) {
    const std::optional<uint16_t> handle = files_.open(name, access);
    if (handle && follow_ != Follow::off) followed_.add(lower_name(name), files_);
    return handle;
}

bool Pc::file_changed(const char* name) {
    const auto at = std::find(changed_files_.begin(), changed_files_.end(), lower_name(name));
    if (at == changed_files_.end()) return false;
    // Taking the name off the list is what makes each change reported once.
    changed_files_.erase(at);
    return true;
}

bool Pc::ems_present() {
    const FarPointer v = get_interrupt_vector(0x67);
    // The name sits 10 bytes into the segment of the vector, where install_drivers_and_card wrote
    // it; the vector's offset is not used.
    const uint8_t* p = memory(v.segment) + 10;
    return p[0] == 'E' && p[1] == 'M' && p[2] == 'M';
}

}  // namespace platform
