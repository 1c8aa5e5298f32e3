// Running a program on a PC with any host: the hardware profile and the DOS environment from the
// settings, and the run to its end. (run.cpp adds the host choice and the programs' entry.)
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/run.h"

namespace host {

// The card's line comes from host_ultrasnd when given, else it is built from the profile's port in
// hexadecimal: port 0x240 gives ULTRASND=240,3,3,5,5. With neither, the list holds just the three
// fixed variables.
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

// The text belongs to the process environment, not to the caller; dos_environment copies it into
// its own string.
const char* host_ultrasnd(const platform::MachineProfile& profile) {
    return profile.gus ? std::getenv("ULTRASND") : nullptr;
}

std::optional<std::vector<ScriptCommand>> script_from_environment() {
    const char* path = std::getenv("MAGAZINE_SCRIPT");
    if (!path) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SettingError{2, std::string("cannot read MAGAZINE_SCRIPT file ") + path};
    try {
        return read_script(in);
    } catch (const ScriptError& e) {
        throw SettingError{2, std::string(path) + ": " + e.what()};
    }
}

platform::Pc::Follow follow_from_environment() {
    const char* text = std::getenv("MAGAZINE_FOLLOW");
    const std::string value = text ? text : "";
    if (value.empty() || value == "0") return platform::Pc::Follow::off;
    if (value == "1") return platform::Pc::Follow::stay;
    if (value == "page") return platform::Pc::Follow::changed_page;
    throw SettingError{2, "MAGAZINE_FOLLOW must be 1, page or 0, not '" + value + "'"};
}

platform::MachineProfile profile_from_environment() {
    // The card sits where the user's own variable says it is, unless the profile names a port.
    const char* machine = std::getenv("MAGAZINE_MACHINE");
    try {
        return platform::parse_machine_profile(machine ? machine : "", std::getenv("ULTRASND"));
    } catch (const platform::ProfileError& e) {
        throw SettingError{2, std::string("MAGAZINE_MACHINE: ") + e.what()};
    }
}

std::optional<platform::PageLink> parse_page_link(std::string_view text) {
    const size_t colon = text.find(':');
    // from_chars refuses a sign and a number above 65535, and the end check refuses trailing
    // characters, so 12x fails as a whole. An empty part and zero fail too.
    auto number = [](std::string_view digits) -> std::optional<uint16_t> {
        uint16_t v = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
            v == 0)
            return std::nullopt;
        return v;
    };
    // Without a colon, substr(0, npos) takes the whole text, so 12 gives article 12, page 1. 12:3
    // gives page 3, and 12: fails because its page part is empty.
    const auto article = number(text.substr(0, colon));
    const auto page = colon == std::string_view::npos ? std::optional<uint16_t>(1)
                                                      : number(text.substr(colon + 1));
    if (!article || !page) return std::nullopt;
    return platform::PageLink{*article, *page};
}

// start stands outside the try blocks, so what it throws goes to the caller and finish is not
// called. The same holds for exceptions from the program other than the two caught here.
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
    // finish runs after a normal return, a ProgramExit and a HostStop alike, and is given the code
    // so far. If it throws HostStop itself, its code and message replace the earlier ones.
    try {
        host.finish(pc, end.code);
    } catch (const platform::HostStop& e) {
        end.code = e.code;
        end.message = e.message;
    }
    return end;
}

}  // namespace host
