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
    // stops everything that runs beside the program before it returns.
    virtual void finish(Pc&, int /*exit_code*/) {}
};

}  // namespace platform
