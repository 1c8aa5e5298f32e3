// How the stand-in PC reaches this machine: a window with sound, or the scripted headless host.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

class Pc;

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
    // The program has ended with this exit code; the PC still holds its last screen. The host
    // stops everything that runs beside the program before it returns.
    virtual void finish(Pc&, int /*exit_code*/) {}
};

}  // namespace platform
