#include "host/run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "host/headless/headless_host.h"
#include "host/issue_folder.h"
#include "host/screen.h"
#include "host/sdl/sdl_host.h"
#include "host/stop_signals.h"
#include "platform/host.h"
#include "version.h"

namespace host {

namespace {

void print_help(const char* name) {
    std::cout << name << " runs on a stand-in PC in a window with sound, or headless.\n"
                 "It reads its files from the current directory, the issue's from the issue\n"
                 "folder when they are not there, and takes no arguments.\n\n"
                 "Settings (environment variables):\n"
                 "  MAGAZINE_ISSUE=DIR                the issue's folder (default: the built or installed issue)\n"
                 "  MAGAZINE_HOST=window|headless     the host (default: window)\n"
                 "  MAGAZINE_MACHINE=\"...\"            the hardware profile, for example\n"
                 "      \"vesa=1 vesa_status=004F granularity=64 emm=1 ems_pages=256 mouse=1 gus=1 gus_port=240\"\n"
                 "  MAGAZINE_SCALE=N                  window host: initial scale of the 640x480 picture\n"
                 "  MAGAZINE_SCRIPT=FILE              headless: the input script\n"
                 "  MAGAZINE_SHOTS=DIR                headless: where shots go (default: current directory)\n"
                 "  MAGAZINE_WAV=FILE                 headless: the sound output as a 48 kHz WAV file\n"
                 "  ULTRASND=240,3,3,5,5              the sound card's DOS variable (default: the profile's card)\n\n"
                 "Keys of the window host (they never reach the program):\n"
                 "  Alt+Enter  fullscreen      Ctrl+F5   screenshot (PNG in the current directory)\n"
                 "  Ctrl+F6    start/stop recording the sound to a WAV file\n"
                 "  Ctrl+F10   release the captured mouse (a click captures it)\n"
                 "  Closing the window ends the program with exit code 0.\n"
                 "Ctrl+C or another signal that asks a program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT)\n"
                 "finishes the files it writes and ends it with exit code 128 + the signal's number.\n";
}

std::string read_file(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::unique_ptr<platform::Host> host_from_environment(const char* program_name) {
    const char* host_name = std::getenv("MAGAZINE_HOST");
    const std::string host_kind = host_name ? host_name : "window";
    if (host_kind == "headless") {
        std::vector<ScriptCommand> script;
        if (const char* path = std::getenv("MAGAZINE_SCRIPT")) {
            bool ok = false;
            std::string text = read_file(path, ok);
            if (!ok) throw SettingError{2, std::string("cannot read MAGAZINE_SCRIPT file ") + path};
            try {
                script = parse_script(text);
            } catch (const ScriptError& e) {
                throw SettingError{2, std::string(path) + ": " + e.what()};
            }
        }
        const char* shots = std::getenv("MAGAZINE_SHOTS");
        const char* wav = std::getenv("MAGAZINE_WAV");
        auto headless = std::make_unique<HeadlessHost>(std::move(script), shots ? shots : ".", wav ? wav : "");
        if (!headless->sound_file_ok())
            throw SettingError{2, std::string("cannot write MAGAZINE_WAV file ") + wav};
        return headless;
    }
    if (host_kind == "window") {
        std::string error;
        auto window = make_sdl_host(program_name, error);
        if (!window) {
            throw SettingError{1, "cannot open a window (" + error +
                                      "); to run without a display set MAGAZINE_HOST=headless"};
        }
        return window;
    }
    throw SettingError{2, "MAGAZINE_HOST must be window or headless, not '" + host_kind + "'"};
}

int run_program(const char* program_name, int argc, char** argv, Program program) {
    if (korvane::print_version(program_name, argc, argv)) return 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            print_help(program_name);
            return 0;
        }
    }
    catch_stop_signals();
    platform::MachineProfile profile;
    std::unique_ptr<platform::Host> host;
    try {
        profile = profile_from_environment();
        host = host_from_environment(program_name);
    } catch (const SettingError& e) {
        std::cerr << program_name << ": " << e.message << "\n";
        return e.code;
    }
    const std::filesystem::path start = std::filesystem::current_path();
    const IssueFolder issue = find_issue_folder(start, std::getenv("MAGAZINE_ISSUE"), running_program());
    platform::Pc pc(*host, profile, start, dos_environment(profile, host_ultrasnd(profile)));
    pc.read_through(issue.folder);
    RunEnd end = run_on(pc, *host, program);
    // A stop signal ends the run as the shell reports a process the signal ended, also when it
    // came while the host finished (a text screen left up waits for a key).
    if (const int signal = stop_signal()) end.code = 128 + signal;
    if (!end.message.empty()) std::cerr << program_name << ": " << end.message << "\n";
    // A stored text screen left on display at the end (the end screen) stays readable in the
    // terminal above the prompt, as it stayed on the PC's monitor: the rows above the cursor.
    if (pc.showing_stored_screen() && ::isatty(STDOUT_FILENO)) {
        std::cout << ansi_dump(pc, pc.cursor_row());
        std::cout.flush();
    }
    const std::vector<std::string>& missing = pc.files_not_found();
    if (std::any_of(missing.begin(), missing.end(), is_issue_file))
        std::cerr << issue_not_found(program_name, issue) << "\n";
    return end.code;
}

}  // namespace host
