// How the stand-in PC reaches this machine: a window with sound, or the scripted headless host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

class Pc;

// A page of the magazine as a link names it: the article by its number on the menu (from 1),
// the page by the number its header shows (from 1).
struct PageLink {
    uint16_t article = 0;
    uint16_t page = 0;
    bool operator==(const PageLink&) const = default;
};

// What the screen offers to point at: an area of the screen, in the pixels of the mode on display
// (640x480 in mode 101h, 640x400 in the text modes: a cell of the 80x50 mode is 8x8), and what a
// click or a tap there does. The program publishes its targets through the PC; a host that
// points (an uncaptured mouse, a touch screen) taps them, and the program then does what its
// own input does there.
enum class TargetRole : uint8_t {
    go_on,     // what the screen waits for to go on (the intro's space bar)
    open,      // an item that opens what it names (the menu's items)
    previous,  // back a page
    next,      // on a page
    leave,     // back to where the screen was entered from
    text,      // a text area: the cursor to the cell under the point
};

struct Target {
    uint16_t x0, y0, x1, y1;  // x1 and y1 excluded
    TargetRole role;
    uint16_t number;  // which of the screen's targets: the menu's item, the vote form's box
    bool contains(uint16_t x, uint16_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    bool operator==(const Target&) const = default;
};

// A tap on a target, at a point inside it.
struct Tap {
    Target target;
    uint16_t x, y;
};

class Host {
public:
    virtual ~Host() = default;
    // The PC is built and about to run its program (the window host starts its audio here).
    virtual void start(Pc&) {}
    // One vertical retrace: show the current screen, deliver the input that arrived, and let
    // one frame of emulated time pass (1 / pc.refresh_hz() seconds). May throw HostStop.
    virtual void retrace(Pc& pc) = 0;
    // A blocking BIOS wait has nothing to return yet: let one frame pass as retrace does.
    virtual void idle(Pc& pc) { retrace(pc); }
    // What the program printed on the DOS console, as UTF-8, for the terminal the host runs in.
    virtual void terminal(std::string_view /*text*/) {}
    // A file the program made is closed, whole and in place under its name (the browser's host
    // offers it as a download).
    virtual void file_saved(Pc&, const std::filesystem::path& /*path*/) {}
    // The page the reader shows now, from the moment it is drawn; nullopt once the reader is
    // left (the browser's host keeps it in the page's address).
    virtual void reading(Pc&, std::optional<PageLink> /*page*/) {}
    // The program has ended with this exit code; the PC still holds its last screen. The host
    // stops everything that runs beside the program before it returns. May throw HostStop
    // when what it completes cannot be written.
    virtual void finish(Pc&, int /*exit_code*/) {}
};

}  // namespace platform
