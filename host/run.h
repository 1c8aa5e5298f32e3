// The entry of every program: picks the host from the settings, builds the stand-in PC, runs
// the program on it and returns the exit code for main.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/script.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace host {

using Program = std::function<int(platform::Pc& pc)>;

// What a program says of itself, and what its host gives it.
struct ProgramInfo {
    const char* name;
    const char* about;               // --help: what it does, what it reads, its keys
    const char* argument = nullptr;  // the one optional argument's name (a file), or none
    bool sound = true;               // false: no audio device, no sound settings or keys
    bool writes = true;          // false: writes no file into its start folder, so runs without one
    bool opens_links = false;    // takes --open N[:P], a page to open (PageLink)
    bool desktop_entry = false;  // takes --desktop: started from its desktop entry
};

// A program that opens the file given as its argument under a DOS name of the PC's current
// directory, or its own fixed name when there is no argument.
using FileProgram = int (*)(platform::Pc& pc, const char* name);

// --help and --version, the settings, the host and the PC, then the program run to its end.
// Anything else on the command line stops with exit code 2 and names what was not understood.
int run_program(const ProgramInfo& info, int argc, char** argv, Program program);
// With the argument FILE, the PC's current directory is FILE's folder and the program opens
// FILE's name in it; without, the program opens default_name in the start folder.
int run_program(const ProgramInfo& info, int argc, char** argv, FileProgram program,
                const char* default_name);

// How a run ended: the exit code, and what the host said when it stopped the run (or "").
struct RunEnd {
    int code = 0;
    std::string message;
};

// Runs the program on the PC to its end, however it ends, and lets the host finish.
RunEnd run_on(platform::Pc& pc, platform::Host& host, Program program);

// A setting that keeps the program from starting: what to say, and the exit code.
struct SettingError {
    int code;
    std::string message;
};

// "N" or "N:P" (whole numbers from 1; P is 1 when left out) as the page link of --open; nullopt
// for anything else.
std::optional<platform::PageLink> parse_page_link(std::string_view text);

// The input script of the file MAGAZINE_SCRIPT names; nullopt when it names none. Throws
// SettingError.
std::optional<std::vector<ScriptCommand>> script_from_environment();

// The hardware profile from MAGAZINE_MACHINE, with the card where the user's own ULTRASND
// variable puts it unless the profile names a port. Throws SettingError.
platform::MachineProfile profile_from_environment();

// MAGAZINE_FOLLOW (1, page, 0 or unset): whether the magazine takes in the files each
// time they are written anew, and where the reader then goes. Throws SettingError.
platform::Pc::Follow follow_from_environment();

// The host from MAGAZINE_HOST and its settings. Throws SettingError.
// Without sound the window host opens no audio device. The window's screenshots and recordings
// go to the folders given, or to the current folder.
std::unique_ptr<platform::Host> host_from_environment(const char* program_name, bool sound = true,
                                                      const std::filesystem::path& screenshots = {},
                                                      const std::filesystem::path& recordings = {});

// The user's own ULTRASND variable, when the profile has a card for it.
const char* host_ultrasnd(const platform::MachineProfile& profile);

// The DOS environment the PC presents: a few DOS variables, and the sound card's variable
// (from the host's own environment when it is set there, else the card as the profile has it).
std::vector<std::string> dos_environment(const platform::MachineProfile& profile,
                                         const char* host_ultrasnd);

}  // namespace host
