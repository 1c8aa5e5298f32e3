// The entry of every program: picks the host from the settings, builds the stand-in PC, runs
// the program on it and returns the exit code for main.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/pc.h"

namespace host {

using Program = int (*)(platform::Pc& pc);

int run_program(const char* program_name, int argc, char** argv, Program program);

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

// The hardware profile from MAGAZINE_MACHINE, with the card where the user's own ULTRASND
// variable puts it unless the profile names a port. Throws SettingError.
platform::MachineProfile profile_from_environment();

// The host from MAGAZINE_HOST and its settings. Throws SettingError.
std::unique_ptr<platform::Host> host_from_environment(const char* program_name);

// The user's own ULTRASND variable, when the profile has a card for it.
const char* host_ultrasnd(const platform::MachineProfile& profile);

// The DOS environment the PC presents: a few DOS variables, and the sound card's variable
// (from the host's own environment when it is set there, else the card as the profile has it).
std::vector<std::string> dos_environment(const platform::MachineProfile& profile,
                                         const char* host_ultrasnd);

}  // namespace host
