// Running a program on a PC with any host: the hardware profile and the DOS environment from the
// settings, and the run to its end. (run.cpp adds the host choice and the programs' entry.)
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/run.h"
#include "music/card.h"

namespace host {

std::vector<std::string> dos_environment(const platform::MachineProfile& profile,
                                         const char* host_ultrasnd) {
    std::vector<std::string> env = {"COMSPEC=C:\\COMMAND.COM", "PROMPT=$p$g", "PATH=C:\\DOS;C:\\"};
    if (host_ultrasnd) {
        env.push_back(std::string("ULTRASND=") + host_ultrasnd);
    } else if (profile.gus) {
        char port[8];
        std::snprintf(port, sizeof port, "%X", profile.gus_port);
        env.push_back(std::string("ULTRASND=") + port + ",3,3,5,5");
    }
    return env;
}

const char* host_ultrasnd(const platform::MachineProfile& profile) {
    return profile.gus ? std::getenv("ULTRASND") : nullptr;
}

platform::MachineProfile profile_from_environment() {
    platform::MachineProfile profile;
    const char* machine = std::getenv("MAGAZINE_MACHINE");
    if (machine) {
        try {
            profile = platform::parse_machine_profile(machine);
        } catch (const platform::ProfileError& e) {
            throw SettingError{2, std::string("MAGAZINE_MACHINE: ") + e.what()};
        }
    }
    // The card sits where the user's own variable says it is, unless the profile names a port:
    // at the port the magazine takes from the variable's first two characters (so "21" and
    // "210,3,3,5,5" both put it at 210h), else at the port the value spells out in full.
    const char* ultrasnd = host_ultrasnd(profile);
    if (ultrasnd && !(machine && std::strstr(machine, "gus_port="))) {
        const auto code = std::find_if(music::PORT_CODES.begin(), music::PORT_CODES.end(),
                                       [&](const music::PortCode& c) {
                                           return ultrasnd[0] == c.characters[0] && ultrasnd[0] &&
                                                  ultrasnd[1] == c.characters[1];
                                       });
        char* end = nullptr;
        const long port = std::strtol(ultrasnd, &end, 16);
        if (code != music::PORT_CODES.end()) profile.gus_port = code->base_port;
        else if (end != ultrasnd && (*end == ',' || *end == 0) && port >= 0x200 && port <= 0xFF00)
            profile.gus_port = static_cast<uint16_t>(port);
    }
    return profile;
}

std::optional<platform::PageLink> parse_page_link(std::string_view text) {
    const size_t colon = text.find(':');
    auto number = [](std::string_view digits) -> std::optional<uint16_t> {
        uint16_t v = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
            v == 0)
            return std::nullopt;
        return v;
    };
    const auto article = number(text.substr(0, colon));
    const auto page = colon == std::string_view::npos ? std::optional<uint16_t>(1)
                                                      : number(text.substr(colon + 1));
    if (!article || !page) return std::nullopt;
    return platform::PageLink{*article, *page};
}

RunEnd run_on(platform::Pc& pc, platform::Host& host, Program program) {
    RunEnd end;
    host.start(pc);
    try {
        end.code = program(pc);
    } catch (const platform::ProgramExit& e) {
        end.code = e.code;
    } catch (const platform::HostStop& e) {
        end.code = e.code;
        end.message = e.message;
    }
    try {
        host.finish(pc, end.code);
    } catch (const platform::HostStop& e) {
        end.code = e.code;
        end.message = e.message;
    }
    return end;
}

}  // namespace host
