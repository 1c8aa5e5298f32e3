/*
 * Takes a program from its command line to its exit code. run_program reads the arguments, settles
 * the start folder and hands over to run_in, which builds the host and the PC from the
 * environment, runs the program on them and reports what went wrong. Bad settings travel as
 * SettingError up to run_in, which prints them and returns their code; bad arguments are refused
 * in read_command_line before a host is made. The order in run_in matters: signals and write
 * failures are arranged before the host exists, and the PC gets its folders, link and follow mode
 * before the program runs.
 */
#include "host/run.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "host/headless/headless_host.h"
#include "host/issue_folder.h"
#include "host/new_file.h"
#include "host/screen.h"
#include "host/sdl/sdl_host.h"
#include "host/stop_signals.h"
#include "host/user_folders.h"
#include "platform/host.h"
#include "version.h"

namespace host {

namespace {

// The flags of info that show --open and --desktop here are the ones read_command_line tests
// before it accepts them. A new option needs its line here and its branch there.
void print_help(const ProgramInfo& info) {
    std::cout << info.about << "\nIt runs on a stand-in PC in a window"
              << (info.sound ? " with sound" : "")
              << ", or headless.\n\n"
                 "Options:\n"
                 "  --help     this text\n"
                 "  --version  the version\n"
              << (info.opens_links
                      ? "  --open N[:P]  past the intro straight to page P (default 1) of article "
                        "N,\n"
                        "                N its number on the menu, P the number in the page's "
                        "header\n"
                      : "")
              << (info.desktop_entry
                      ? "  --desktop  as the desktop menu starts it: runs in Korvane in your "
                        "documents folder\n"
                        "             (votes go there), screenshots go to your pictures folder, "
                        "recordings\n"
                        "             to your music folder (the XDG user folders, made when "
                        "missing)\n"
                      : "")
              << "\n"
                 "Settings (environment variables):\n";
    if (info.sound)
        std::cout << "  MAGAZINE_ISSUE=DIR                the issue's folder (default: the built "
                     "or installed issue)\n";
    // The ranges and defaults in this text are written out by hand, while host_from_environment
    // does the checking, so a change there needs one here.
    std::cout
        << "  MAGAZINE_HOST=window|headless     the host (default: window)\n"
           "  MAGAZINE_MACHINE=\"...\"            the hardware profile, for example\n"
           "      \"vesa=1 vesa_status=004F granularity=64 emm=1 ems_pages=256 mouse=1 gus=1 "
           "gus_port=240\"\n"
           "  MAGAZINE_SCALE=N                  window host: initial scale of the 640x480 picture, "
           "1 to 8\n"
           "                                    (default 2; lowered to what fits the desktop)\n"
           "  MAGAZINE_SCALING=fill|whole       window host: the picture as large as the window "
           "lets it\n"
           "                                    (default), or only at whole multiples of "
           "640x480\n";
    // 512 frames last 10.7 ms at 48000 frames a second.
    if (info.sound)
        std::cout << "  MAGAZINE_VOLUME=N                 window host: the volume, 0 to 100 "
                     "percent (default 100)\n"
                     "  MAGAZINE_AUDIO_BUFFER=FRAMES      window host: the audio device's buffer "
                     "(default 512,\n"
                     "                                    10.7 ms); more, up to 16384, where the "
                     "sound breaks up\n";
    if (info.opens_links)
        std::cout << "  MAGAZINE_FOLLOW=1|page            take in the issue's files each time "
                     "they are written\n"
                     "                                    anew (issue_builder --watch): the "
                     "reader stays on its page,\n"
                     "                                    with page it goes to the first page "
                     "that changed\n";
    std::cout << "  MAGAZINE_SCRIPT=FILE              headless: the input script\n"
                 "  MAGAZINE_SHOTS=DIR                headless: where shots go (default: current "
                 "directory)\n";
    if (info.sound)
        std::cout << "  MAGAZINE_WAV=FILE                 headless: the sound output as a 48 kHz "
                     "WAV file\n"
                     "  ULTRASND=240,3,3,5,5              the sound card's DOS variable (default: "
                     "the profile's card)\n";
    std::cout
        << "\nKeys of the window host (they never reach the program):\n"
           "  Alt+Enter  fullscreen      Ctrl+F5   screenshot (PNG in the current directory)\n";
    if (info.sound)
        std::cout
            << "  Ctrl+F6    start/stop recording the sound to a WAV file (at the card's own "
               "level)\n"
               "  Ctrl+F11   quieter         Ctrl+F12  louder            Ctrl+F9  mute on/off\n";
    std::cout
        << "  Ctrl+F10   release the captured mouse (a click captures it)\n"
           "  Closing the window ends the program with exit code 0.\n"
           "Ctrl+C or another signal that asks a program to end (SIGINT, SIGTERM, SIGHUP, "
           "SIGQUIT)\n"
           "finishes the files it writes and ends it with exit code 128 + the signal's number.\n";
}

// The whole number a setting holds, from low to high; fallback when it is not set.
int whole_number_setting(const char* name, int low, int high, int fallback) {
    const char* text = std::getenv(name);
    if (!text) return fallback;
    char* end = nullptr;
    // strtol reports overflow through errno and leaves it alone on success, so an older value must
    // be cleared first.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number in range: an empty setting fails at end == text, "8x" at the
    // x left over, and 9 for a range of 1 to 8 at the upper bound. The range is checked on the
    // long, before the cast to int could cut it.
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high)
        throw SettingError{2, std::string(name) + " must be a whole number from " +
                                  std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                                  text + "'"};
    return static_cast<int>(value);
}

}  // namespace

// Builds the host that MAGAZINE_HOST names. The two folders go to the window host alone; the
// headless one takes its paths from the environment. The errors thrown here carry code 2 for a
// setting that cannot be used and code 1 for a window that does not open.
std::unique_ptr<platform::Host> host_from_environment(const char* program_name, bool sound,
                                                      const std::filesystem::path& screenshots,
                                                      const std::filesystem::path& recordings) {
    const char* host_name = std::getenv("MAGAZINE_HOST");
    // Unset means window, but a variable set to nothing is an empty name and is refused at the
    // end.
    const std::string host_kind = host_name ? host_name : "window";
    if (host_kind == "headless") {
        std::vector<ScriptCommand> script =
            script_from_environment().value_or(std::vector<ScriptCommand>{});
        const char* shots = std::getenv("MAGAZINE_SHOTS");
        const char* wav = std::getenv("MAGAZINE_WAV");
        const char* script_file = std::getenv("MAGAZINE_SCRIPT");
        auto headless = std::make_unique<HeadlessHost>(
            std::move(script), shots ? shots : ".", wav ? wav : "", script_file ? script_file : "");
        // Asked at once, so that a WAV file that cannot be made ends the run before the PC is
        // built.
        if (!headless->sound_file_error().empty())
            throw SettingError{2, "MAGAZINE_WAV: " + headless->sound_file_error()};
        return headless;
    }
    if (host_kind == "window") {
        WindowSettings settings;
        settings.sound = sound;
        settings.screenshots = screenshots;
        settings.recordings = recordings;
        // The fallback 0 lies outside the accepted 1 to 8, which keeps an unset scale apart from a
        // chosen one.
        settings.scale = whole_number_setting("MAGAZINE_SCALE", 1, 8, 0);
        settings.volume = whole_number_setting("MAGAZINE_VOLUME", 0, 100, 100);
        settings.audio_frames = whole_number_setting("MAGAZINE_AUDIO_BUFFER", MIN_AUDIO_FRAMES,
                                                     MAX_AUDIO_FRAMES, DEFAULT_AUDIO_FRAMES);
        if (const char* scaling = std::getenv("MAGAZINE_SCALING")) {
            const std::string value = scaling;
            if (value != "fill" && value != "whole")
                throw SettingError{2,
                                   "MAGAZINE_SCALING must be fill or whole, not '" + value + "'"};
            settings.whole_multiples = value == "whole";
        }
        std::string error;
        // The settings above are checked by now, so a bad one is reported before a window is
        // tried.
        auto window = make_sdl_host(program_name, error, settings);
        if (!window) {
            throw SettingError{1, "cannot open a window (" + error +
                                      "); to run without a display set MAGAZINE_HOST=headless"};
        }
        return window;
    }
    throw SettingError{2, "MAGAZINE_HOST must be window or headless, not '" + host_kind + "'"};
}

namespace {

// What the command line asks for. done: it was answered (--help, --version) or refused, with
// code the exit code.
struct CommandLine {
    bool done = false;  // --help or --version answered
    int code = 0;
    std::string file;                        // the argument, when given
    std::optional<platform::PageLink> open;  // --open
    bool desktop = false;                    // --desktop
};

// Reads the arguments from left to right and stops at the first that is answered or refused. The
// order of the tests counts: options come before the file, and an option this program does not
// offer falls through to the unknown ones.
CommandLine read_command_line(const ProgramInfo& info, int argc, char** argv) {
    CommandLine c;
    if (korvane::print_version(info.name, argc, argv)) {
        c.done = true;
        return c;
    }
    auto refuse = [&](const std::string& what) {
        std::cerr << info.name << ": " << what << " (--help tells what " << info.name
                  << " takes)\n";
        c.done = true;
        c.code = 2;
    };
    // Set by "--", after which a name such as -x is taken as the file.
    bool only_files = false;
    for (int i = 1; i < argc && !c.done; ++i) {
        const std::string a = argv[i];
        if (!only_files && (a == "--help" || a == "-h")) {
            print_help(info);
            c.done = true;
        } else if (!only_files && info.opens_links && (a == "--open" || a.starts_with("--open="))) {
            // "--open 3:2" takes the next argument and steps i over it. "--open=3:2" is cut after
            // 7 characters: sizeof gives 8, as it counts the closing null. With nothing after
            // --open the value is empty.
            const std::string value =
                a == "--open" ? (i + 1 < argc ? argv[++i] : "") : a.substr(sizeof "--open=" - 1);
            c.open = parse_page_link(value);
            if (!c.open) refuse("--open takes N or N:P, whole numbers from 1, not '" + value + "'");
        } else if (!only_files && info.desktop_entry && a == "--desktop") {
            c.desktop = true;
        } else if (!only_files && a == "--") {
            only_files = true;
        } else if (!only_files && a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to come here and goes on as an argument.
            refuse("unknown option " + a);
        } else if (!info.argument) {
            refuse(std::string("takes no arguments, not '") + a + "'");
        } else if (!c.file.empty()) {
            refuse(std::string("takes one ") + info.argument + ", not also '" + a + "'");
        } else {
            c.file = a;
        }
    }
    return c;
}

// One whole run, with start as the PC's current folder. desktop may be null, and the host then
// keeps its default folders. host is declared before pc and so is destroyed after it.
int run_in(const ProgramInfo& info, const std::filesystem::path& start, const Program& program,
           std::optional<platform::PageLink> open = std::nullopt,
           const UserFolders* desktop = nullptr) {
    // Before the host is made, so that a signal that comes while it opens is caught too, and the
    // files it opens already have their failed writes reported.
    catch_stop_signals();
    let_writes_fail();
    platform::MachineProfile profile;
    std::unique_ptr<platform::Host> host;
    platform::Pc::Follow follow = platform::Pc::Follow::off;
    try {
        profile = profile_from_environment();
        if (info.opens_links) follow = follow_from_environment();
        host = desktop
                   ? host_from_environment(info.name, info.sound, desktop->pictures, desktop->music)
                   : host_from_environment(info.name, info.sound);
    } catch (const SettingError& e) {
        std::cerr << info.name << ": " << e.message << "\n";
        return e.code;
    }
    // One result serves the warnings below, the PC, and the message about missing files after the
    // run.
    const IssueFolder issue =
        find_issue_folder(start, std::getenv("MAGAZINE_ISSUE"), running_program());
    for (const std::string& line : unreadable_issue_files(info.name, start, issue))
        std::cerr << line << "\n";
    platform::Pc pc(*host, profile, start, dos_environment(profile, host_ultrasnd(profile)));
    // The folder is empty when the start folder holds the issue itself, or when none was found.
    pc.read_through(issue.folder);
    pc.open_link(open);
    pc.follow_files(follow);
    // A stop signal overrides the program's own code: SIGINT, number 2, gives 130, and SIGTERM,
    // number 15, gives 143.
    RunEnd end = run_on(pc, *host, program);
    // A stop signal ends the run as the shell reports a process the signal ended, also when it
    // came while the host finished (a text screen left up waits for a key).
    if (const int signal = stop_signal()) end.code = 128 + signal;
    if (!end.message.empty()) std::cerr << info.name << ": " << end.message << "\n";
    // A stored text screen left on display at the end (the end screen) stays readable in the
    // terminal above the prompt, as it stayed on the PC's monitor: the rows above the cursor.
    // It starts on a line of its own, also after a notice that ended without a line feed.
    if (pc.showing_stored_screen() && ::isatty(STDOUT_FILENO)) {
        if (pc.terminal_line_open()) std::cout << '\n';
        std::cout << ansi_dump(pc, pc.cursor_row());
        // Flushed so that the screen comes out before a line that may follow on stderr.
        std::cout.flush();
    }
    // Asked after the run, when the program has tried its files. One line covers the issue's
    // files, however many are missing; other names do not bring it up.
    const std::vector<std::string>& missing = pc.files_not_found();
    if (std::any_of(missing.begin(), missing.end(), is_issue_file))
        std::cerr << issue_not_found(info.name, issue) << "\n";
    return end.code;
}

}  // namespace

namespace {

// The start folder, "." when it is gone and the program writes nothing into it; empty, after
// the line that says so, when it is gone and the program would write there.
std::filesystem::path start_of(const ProgramInfo& info) {
    // An empty result means that the reason has been printed, and the callers then return 1.
    std::filesystem::path start = start_folder();
    if (!start.empty()) return start;
    if (info.writes) {
        std::cerr << start_folder_gone(info.name) << "\n";
        return {};
    }
    return ".";
}

// Started from the desktop entry: the run's folder is Korvane in the user's documents, the
// window's screenshots go to the pictures folder and its recordings to the music folder, each
// made when missing. Where one cannot be made, the files stay in the current folder.
int run_from_desktop(const ProgramInfo& info, const Program& program,
                     std::optional<platform::PageLink> open) {
    UserFolders user = user_folders();
    user.documents /= "Korvane";
    // Pointers, so that a replacement lands in user, which run_in reads later. The loop must come
    // before the change of folder below: its fallback is the folder that is current at the start.
    for (std::filesystem::path* folder : {&user.documents, &user.pictures, &user.music}) {
        std::error_code ec;
        std::filesystem::create_directories(*folder, ec);
        if (ec || !std::filesystem::is_directory(*folder, ec)) {
            std::cerr << info.name << ": cannot make the folder " << folder->string()
                      << "; writing into the current folder instead\n";
            *folder = std::filesystem::current_path(ec);
        }
    }
    std::error_code ec;
    // If this fails, the current folder stays as it was, and start_of takes whichever folder is
    // current.
    std::filesystem::current_path(user.documents, ec);
    const std::filesystem::path start = start_of(info);
    if (start.empty()) return 1;
    return run_in(info, start, program, open, &user);
}

}  // namespace

int run_program(const ProgramInfo& info, int argc, char** argv, Program program) {
    const CommandLine c = read_command_line(info, argc, argv);
    // Comes before start_of, so that --help is answered even when the start folder is gone.
    if (c.done) return c.code;
    if (c.desktop) return run_from_desktop(info, program, c.open);
    const std::filesystem::path start = start_of(info);
    if (start.empty()) return 1;
    return run_in(info, start, program, c.open);
}

int run_program(const ProgramInfo& info, int argc, char** argv, FileProgram program,
                const char* default_name) {
    const CommandLine c = read_command_line(info, argc, argv);
    if (c.done) return c.code;
    const std::filesystem::path start = start_of(info);
    if (start.empty()) return 1;
    // Without an argument the program works on default_name in the start folder.
    if (c.file.empty())
        return run_in(info, start, [&](platform::Pc& pc) { return program(pc, default_name); });
    // The run takes place in the file's own folder: with start /home/u and the argument
    // songs/a.txt, the PC starts in /home/u/songs and the program is given a.txt.
    const std::filesystem::path file = start / c.file;  // c.file itself when it is absolute
    // A variable of its own, because the program gets a pointer into it; it lives until run_in has
    // returned.
    const std::string name = file.filename().string();
    return run_in(info, file.parent_path(),
                  [&](platform::Pc& pc) { return program(pc, name.c_str()); });
}

}  // namespace host
