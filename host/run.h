// The entry of every program: picks the host from the settings, builds the stand-in PC, runs
// the program on it and returns the exit code for main.
#pragma once

#include "platform/pc.h"

namespace host {

using Program = int (*)(platform::Pc& pc);

int run_program(const char* program_name, int argc, char** argv, Program program);

// The DOS environment the PC presents: a few DOS variables, and the sound card's variable
// (from the host's own environment when it is set there, else the card as the profile has it).
std::vector<std::string> dos_environment(const platform::MachineProfile& profile,
                                         const char* host_ultrasnd);

}  // namespace host
