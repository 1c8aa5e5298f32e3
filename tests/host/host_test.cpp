/*
 * Checks the host layer in two ways: some tests start the built magazine in a shell and judge it
 * by its exit code and stderr, the others call the host functions in this process. A shell run
 * works inside a temporary folder, so its script, its shots and err.txt stay together there. The
 * window tests push events into SDL's queue, let wait_retrace take them in, and then look at the
 * keyboard port, at stderr or at the files left behind. The current folder, the captured stderr
 * and the SDL drivers belong to the whole process, so a test that changes them puts them back
 * before it ends.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

#include "host/audio_file.h"
#include "host/frontend.h"
#include "host/headless/script.h"
#include "host/new_file.h"
#include "host/recorder.h"
#include "host/run.h"
#include "host/screen.h"
#include "host/sdl/key_map.h"
#include "host/sdl/sdl_host.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_pc.h"

namespace {

// What a shell run leaves to judge: the exit code of the program and the whole of its stderr,
// which the tests search for the setting or script line at fault.
struct Result {
    int code;
    std::string err;
};

// Runs the magazine program as a user would, in dir, with extra environment settings.
Result run_magazine(const std::filesystem::path& dir, const std::string& settings) {
    // The settings go into the command as they are, so a value with blanks or shell signs must
    // bring its own quotes. Both display variables are taken out of the environment, which is what
    // makes the window host fail in a test that asks for it, even on a desktop. The cd comes
    // first, so err.txt and relative names such as s.txt are found in dir.
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            settings + " '" + KORVANE_BUILD_DIR +
                            "/shell/magazine' >/dev/null 2>err.txt";
    const int status = std::system(cmd.c_str());
    std::ifstream in(dir / "err.txt");
    // The extra parentheses around the first iterator keep this a variable; without them the line
    // would declare a function named err.
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // std::system gives a wait status, not an exit code: a program that ends with 2 is seen as 2
    // only after WEXITSTATUS.
    return {WEXITSTATUS(status), err};
}

// SDL's window and sound drivers that go nowhere, while it lives.
using test_support::DummyDrivers;

// Runs in dir as its current folder while it lives.
class InFolder {
public:
    // The old folder is stored in the initializer list, before the body changes it. If the change
    // throws, the destructor does not run, and the process has not moved.
    explicit InFolder(const std::filesystem::path& dir) : here_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    // The tests declare this object after their TempDir, so it is destroyed first and the process
    // has left the folder by the time the TempDir goes.
    ~InFolder() { std::filesystem::current_path(here_); }

private:
    std::filesystem::path here_;
};

// A file that cannot be opened reads as an empty string, so comparing with a text that is not
// empty also shows that the file exists.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// A script is read line by line, up to its stated sizes: a longer line, or more bytes, are
// refused with a line that says so (a 54 MB script of "frames 1" once took 638 MB to read).
TEST(Script, ALineOrAScriptPastItsSizeIsRefused) {
    // A line of exactly the limit is still taken. It is a comment, so the script holds one
    // command, the frames line before it.
    const std::string longest(host::MAX_SCRIPT_LINE, '#');
    EXPECT_TRUE(host::parse_script("frames 1\n" + longest + "\n").size() == 1);
    try {
        // One more character makes 4097, which is refused. The message counts lines from 1 and
        // quotes only the start of the long line.
        host::parse_script("frames 1\n" + longest + "#\nframes 1\n");
        ADD_FAILURE() << "a line too long";
    } catch (const host::ScriptError& e) {
        EXPECT_EQ("script line 2: longer than 4096 characters: '####################...'",
                  std::string(e.what()));
    }
    // Fills the script to the exact byte limit. A line takes 9 bytes, so 116508 of them make
    // 1048572, and the last 4 bytes are three comment signs and a line feed. The limit must not be
    // a multiple of 9: the count in the next statement would then wrap below zero.
    std::string biggest;
    while (biggest.size() + 9 <= host::MAX_SCRIPT_BYTES) biggest += "frames 1\n";
    biggest += std::string(host::MAX_SCRIPT_BYTES - biggest.size() - 1, '#') + "\n";
    EXPECT_NO_THROW(host::parse_script(biggest));
    test_support::TempDir dir;
    // The same script with 9 bytes more, this time through the program, which has to refuse it
    // with exit code 2 and name the file.
    std::ofstream(dir.path() / "s.txt") << biggest << "frames 1\n";
    const Result r = run_magazine(dir.path(), "MAGAZINE_HOST=headless MAGAZINE_SCRIPT=s.txt");
    EXPECT_EQ(2, r.code);
    EXPECT_EQ(
        "magazine: s.txt: the script is longer than 1048576 bytes, the most a script may be\n",
        r.err);
}

TEST(Script, BadLinesAreNamed) {
    // Each entry is refused for its own reason: a word for a number, an unknown key or button, a
    // missing argument, a folder in a shot's name, a character that cannot be typed. The taps lie
    // just outside a 640 by 480 picture, whose last point, 639 479, is accepted further down.
    const char* bad[] = {"frames x",  "key nosuchkey", "mouse 1",   "button middle down",
                         "jump",      "shot a/b",      "type \x01", "tap 1",
                         "tap 640 0", "tap 0 480",     "tap -1 0"};
    for (const char* line : bad) {
        try {
            host::parse_script(std::string("frames 1\n") + line + "\n");
            ADD_FAILURE() << line;
        } catch (const host::ScriptError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("line 2")) << line;
        }
    }
    // The count of 9 comes from one frames, three keystrokes, one key, one mouse, one click, one
    // tap and one shot; the comment line adds nothing.
    auto ok = host::parse_script(
        "# comment\nframes 3\ntype Hi!\nkey f7\nmouse -3 4\nclick\ntap 639 479\nshot a\n");
    EXPECT_EQ(9u, ok.size());  // "Hi!" is three keystrokes
}

TEST(Program, OpenTakesAnArticleAndAPageAsWholeNumbersFromOne) {
    // A link without a page means page 1, and 65535 is the largest number taken. Zero, signs,
    // blanks and anything left over after the numbers give nullopt instead of a partly read link.
    EXPECT_EQ(host::parse_page_link("2:3"), (platform::PageLink{2, 3}));
    EXPECT_EQ(host::parse_page_link("17"), (platform::PageLink{17, 1}));
    EXPECT_EQ(host::parse_page_link("1:65535"), (platform::PageLink{1, 65535}));
    for (const char* bad :
         {"", "0", "2:0", ":3", "2:", "2:3:4", "x", "-2", " 2", "2:3 ", "65536", "+2", "2;3"})
        EXPECT_EQ(host::parse_page_link(bad), std::nullopt) << bad;

    // On the command line: refused with the value named; taken, the run goes past the intro
    // (a shot in a text mode writes its text too).
    test_support::TempDir dir;
    std::ofstream(dir.path() / "script.txt") << "frames 300\nshot at\n";
    // The arguments are pasted in without quotes, so "--open 2:0" reaches the program as two words
    // and "--open=x" as one; both spellings are covered. Every run writes err.txt anew.
    auto run = [&](const std::string& args) {
        const std::string cmd = "cd '" + dir.path().string() +
                                "' && MAGAZINE_HOST=headless MAGAZINE_SCRIPT=script.txt '" +
                                KORVANE_BUILD_DIR + "/shell/magazine' " + args +
                                " >/dev/null 2>err.txt";
        return WEXITSTATUS(std::system(cmd.c_str()));
    };
    for (const char* bad : {"--open 2:0", "--open", "--open=x"}) {
        EXPECT_EQ(run(bad), 2) << bad;
        EXPECT_NE(read_text(dir.path() / "err.txt").find("--open takes N or N:P"),
                  std::string::npos)
            << bad;
    }
    // Code 3 means the script ran to its end. Removing at.txt both proves that this run wrote it
    // and clears it away, so that the runs below can show by its absence that they were no longer
    // in a text mode.
    EXPECT_EQ(run(""), 3);
    EXPECT_TRUE(std::filesystem::remove(dir.path() / "at.txt")) << "the intro is up";
    for (const char* good : {"--open 2:3", "--open=2"}) {
        EXPECT_EQ(run(good), 3) << good;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "at.png")) << good;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "at.txt")) << good << ": a page is up";
    }
}

// The port is written in hexadecimal without a prefix: 0x260 becomes 260. A value from the host
// replaces the whole string, port included.
TEST(Environment, TheCardVariableComesFromTheProfileUnlessTheHostSetsIt) {
    platform::MachineProfile p;
    auto has = [](const std::vector<std::string>& env, const std::string& s) {
        return std::find(env.begin(), env.end(), s) != env.end();
    };
    EXPECT_TRUE(has(host::dos_environment(p, nullptr), "ULTRASND=240,3,3,5,5"));
    EXPECT_TRUE(has(host::dos_environment(p, "220,1,1,7,7"), "ULTRASND=220,1,1,7,7"));
    p.gus_port = 0x260;
    EXPECT_TRUE(has(host::dos_environment(p, nullptr), "ULTRASND=260,3,3,5,5"));
    p.gus = false;
    // Searching backwards from position 0 can match only at the start, so the result is 0 just for
    // an entry that begins with the variable's name. Without the card no such entry may be left.
    for (const auto& s : host::dos_environment(p, nullptr)) EXPECT_NE(0u, s.rfind("ULTRASND", 0));
}

// Settings that cannot be used end the run with code 2 and are named on stderr. A window that
// cannot be opened is a failure of its own, code 1, and its message points to the setting that
// does without one.
TEST(Program, SettingsErrorsAndTheMissingDisplay) {
    test_support::TempDir dir;
    auto r = run_magazine(dir.path(), "MAGAZINE_HOST=headless MAGAZINE_MACHINE='vesa=2'");
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find("vesa=2")) << r.err;

    std::ofstream(dir.path() / "s.txt") << "frames 1\nfly away\n";
    r = run_magazine(dir.path(), "MAGAZINE_HOST=headless MAGAZINE_SCRIPT=s.txt");
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find("line 2")) << r.err;

    r = run_magazine(dir.path(), "MAGAZINE_HOST=headless MAGAZINE_WAV=/nonexistent-dir/out.wav");
    EXPECT_EQ(2, r.code);
    EXPECT_NE(std::string::npos, r.err.find("MAGAZINE_WAV")) << r.err;

    r = run_magazine(dir.path(), "MAGAZINE_HOST=window");
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("MAGAZINE_HOST=headless")) << r.err;
}

TEST(Program, AnEndedScriptEndsTheRunWithCodeThree) {
    test_support::TempDir dir;
    std::ofstream(dir.path() / "s.txt") << "frames 2\n";
    dir.write("kor005.dat", std::vector<uint8_t>(372736));
    // The two runs differ only in the mouse setting. Without the mouse the program ends by itself
    // with 0 before the script can end it; with it, the run lasts until the two frames are used up
    // and the host ends it with 3.
    auto r = run_magazine(dir.path(),
                          "MAGAZINE_HOST=headless MAGAZINE_SCRIPT=s.txt MAGAZINE_MACHINE=mouse=0");
    EXPECT_EQ(0, r.code);  // a failed check ends the program itself, with its own code
    r = run_magazine(dir.path(), "MAGAZINE_HOST=headless MAGAZINE_SCRIPT=s.txt");
    EXPECT_EQ(3, r.code);
    EXPECT_NE(std::string::npos, r.err.find("script ended")) << r.err;
}

TEST(Screen, TextModesUseTheirCharacterSets) {
    test_support::TestPc t;
    t.pc->print_string("A$");
    host::Image image;
    host::render_screen(*t.pc, image);
    EXPECT_EQ(640, image.width);
    EXPECT_EQ(400, image.height);
    int lit = 0;
    // Counts over the first character cell only, 8 by 16 pixels. The picture has three bytes a
    // pixel in rows of 640, so the index picks the first colour byte of pixel x, y.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) lit += host::to_rgb(image)[(y * 640 + x) * 3] > 0;
    EXPECT_GT(lit, 10);  // an 8x16 "A" in light grey
    t.pc->load_8x8_font();
    EXPECT_EQ("A", host::text_dump(*t.pc).substr(0, 1));
    // With characters 8 lines high, the 400 lines hold 50 rows. The dump gives each row its 80
    // characters and a line feed, so its length is 50 times 81.
    EXPECT_EQ(50u * 81, host::text_dump(*t.pc).size());
}

TEST(WindowHost, HostKeysNeverReachTheProgram) {
    // The window's own keys (here Ctrl+F10, let go of the mouse) are taken whole, their
    // release too: the keyboard port shows only the Ctrl that the program saw.
    const DummyDrivers drivers;
    // The drivers object stands before the window, so SDL opens with the drivers that go nowhere,
    // and it outlives the window at the end of the test.
    std::string error;
    std::unique_ptr<platform::Host> window = host::make_sdl_host("test", error);
    ASSERT_TRUE(window) << error;
    test_support::TempDir dir;
    platform::Pc pc(*window, {}, dir.path(), {});
    window->start(pc);
    // Only puts an event into SDL's queue. Nothing is seen until the next wait_retrace lets the
    // window take the queue in, so several calls in a row arrive within one frame.
    auto key = [](Uint32 type, SDL_Scancode sc, Uint16 mod) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    key(SDL_KEYDOWN, SDL_SCANCODE_F10, KMOD_LCTRL);
    key(SDL_KEYUP, SDL_SCANCODE_F10, KMOD_LCTRL);
    pc.wait_retrace();
    EXPECT_EQ(0x1D, pc.read_scan_port());
    // A key of the program still comes through with its release (a quick tap's after the
    // frames that let the program see it).
    key(SDL_KEYDOWN, SDL_SCANCODE_F10, KMOD_NONE);
    // The modifiers in the event decide whether F10 is a host key: Ctrl was never let go above,
    // yet with KMOD_NONE the key goes to the program.
    key(SDL_KEYUP, SDL_SCANCODE_F10, KMOD_NONE);
    pc.wait_retrace();
    EXPECT_EQ(0x44, pc.read_scan_port());
    // Down and up came in the same frame, so the release is held back for MIN_KEY_FRAMES. Then the
    // port shows 0xC4, the code 0x44 with its top bit set.
    for (uint64_t i = 0; i < host::MIN_KEY_FRAMES; ++i) pc.wait_retrace();
    EXPECT_EQ(0x44 | 0x80, pc.read_scan_port());
    // A host key held down acts once; the keyboard's repeats of it are taken too.
    const std::filesystem::path here = std::filesystem::current_path();
    // The screenshot goes to the current folder, so the test moves into the temporary one for it
    // and returns before the checks.
    std::filesystem::current_path(dir.path());
    testing::internal::CaptureStderr();
    key(SDL_KEYDOWN, SDL_SCANCODE_F5, KMOD_LCTRL);
    // Built by hand because the helper above does not set the repeat flag, which marks an event as
    // the keyboard's own repeat.
    for (int i = 0; i < 3; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.repeat = 1;
        e.key.keysym.scancode = SDL_SCANCODE_F5;
        e.key.keysym.mod = KMOD_LCTRL;
        SDL_PushEvent(&e);
    }
    pc.wait_retrace();
    const std::string said = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(here);
    // The first and the last match being the same means at most one screenshot. Both would also be
    // npos if there were none, so the next check is needed as well.
    EXPECT_EQ(said.find("screenshot"), said.rfind("screenshot")) << said;
    EXPECT_NE(std::string::npos, said.find("screenshot")) << said;
    EXPECT_EQ(0x44 | 0x80, pc.read_scan_port());  // nothing more came through
    window->finish(pc, 0);
}

TEST(Screen, TheCursorBlinksWhileTheProgramWaitsForAKey) {
    // The vote form and the intro wait in read_key; the monitor's frames go on meanwhile.
    test_support::TestPc t;
    t.pc->load_8x8_font();
    t.pc->set_cursor_position(5, 0);
    std::set<bool> seen;
    // The callback runs on every retrace inside read_key. It notes whether the cursor's line is
    // lit and on frame 40 taps a key, without which read_key would not return. Both states must
    // have been seen by then.
    int frames = 0;
    t.host.on_retrace = [&](platform::Pc& pc) {
        host::Image image;
        host::render_screen(pc, image);
        seen.insert(host::to_rgb(image)[((5 * 8 + 7) * 640) * 3] >
                    0);  // the cursor's line of the cell
        if (++frames == 40) test_support::tap_key(pc, 0x1E);
    };
    t.pc->read_key();
    EXPECT_EQ(2u, seen.size());
}

TEST(KeyMap, WindowKeysBecomeTheKeyboardsSetOneCodes) {
    // A make code alone does not name a key: Return and the keypad's Enter share 0x1C, the
    // keypad's 7 and Home share 0x47, and only the extended flag tells them apart. A code of 0
    // stands for a key that has none.
    struct Case {
        SDL_Scancode key;
        uint8_t make;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false},  {SDL_SCANCODE_A, 0x1E, false},
        {SDL_SCANCODE_Z, 0x2C, false},       {SDL_SCANCODE_1, 0x02, false},
        {SDL_SCANCODE_0, 0x0B, false},       {SDL_SCANCODE_F1, 0x3B, false},
        {SDL_SCANCODE_F10, 0x44, false},     {SDL_SCANCODE_F11, 0x57, false},
        {SDL_SCANCODE_F12, 0x58, false},     {SDL_SCANCODE_RETURN, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_RCTRL, 0x1D, true},
        {SDL_SCANCODE_KP_7, 0x47, false},    {SDL_SCANCODE_HOME, 0x47, true},
        {SDL_SCANCODE_DELETE, 0x53, true},   {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
        {SDL_SCANCODE_F13, 0, false},        {SDL_SCANCODE_PRINTSCREEN, 0, false},
    };
    for (const Case& c : cases) {
        const platform::KeyCode code = host::set1_code(c.key);
        EXPECT_EQ(c.make, code.make) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(c.extended, code.extended) << SDL_GetScancodeName(c.key);
    }
    // No two keys of the window send the same code, so none hides another from the program.
    std::set<std::pair<int, bool>> seen;
    int mapped = 0;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const platform::KeyCode code = host::set1_code(static_cast<SDL_Scancode>(sc));
        if (code.make == 0) continue;
        ++mapped;
        // The insert reports false when the pair of code and flag is already there, which fails
        // the test and names the second key.
        EXPECT_TRUE(seen.insert({code.make, code.extended}).second)
            << SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
    }
    // Pins the size of the map, so a key lost from it is noticed. Adding a key on purpose means
    // changing this number too.
    EXPECT_EQ(100, mapped);
    // The first value past SDL's range must give no code instead of reading beyond a table.
    EXPECT_EQ(0, host::set1_code(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)).make);
}

TEST(Screen, ThePictureFillsAFourToThreeAreaAtAWholeScaleWhereOneFits) {
    // At 1920 by 1080 the picture fits twice, 1280 by 960, and half of what is left over gives the
    // offsets 320 and 60. At 600 by 400 it does not fit even once, so it shrinks: the height 400
    // allows a width of 533, which gives a height of 399, and the left offset is 33. An empty
    // window gives an empty placement.
    struct Case {
        int w, h;
        host::Placement want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {320, 60, 1280, 960}}, {1000, 700, {180, 110, 640, 480}},
        {800, 480, {80, 0, 640, 480}},      {600, 400, {33, 0, 533, 399}},
        {320, 600, {0, 180, 320, 240}},     {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const host::Placement p = host::place_picture(c.w, c.h);
        EXPECT_EQ(c.want.x, p.x) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.y, p.y) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.width, p.width) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.height, p.height) << c.w << "x" << c.h;
    }
}

TEST(Screen, FillPlacesTheLargestFourToThreeAreaOfSquarePixels) {
    // The size grows in steps of 4 by 3. For 1280 by 800 the width allows 320 steps and the height
    // 266, so the smaller count gives 1064 by 798, with offsets 108 and 1. A window of 3 by 2 has
    // no room for one step and gets an area of no size.
    struct Case {
        int w, h;
        host::Placement want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1366, 657, {245, 0, 876, 657}},    {1280, 800, {108, 1, 1064, 798}},
        {1920, 1080, {240, 0, 1440, 1080}}, {1170, 2532, {1, 828, 1168, 876}},
        {2532, 1170, {486, 0, 1560, 1170}}, {3, 2, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const host::Placement p = host::place_picture(c.w, c.h, host::Scaling::fill);
        EXPECT_EQ(p, c.want) << c.w << "x" << c.h << ": " << p.x << "," << p.y << " " << p.width
                             << "x" << p.height;
        // Multiplying crosswise tests for exactly 4 to 3 without rounding; 533 by 399 from the
        // test above would not pass.
        EXPECT_EQ(p.width * 3, p.height * 4) << c.w << "x" << c.h;
        // Where a whole multiple fits, filling never shows the picture smaller.
        const host::Placement whole = host::place_picture(c.w, c.h);
        // A width of 640 or more means that a whole multiple fitted. Below that the other mode
        // rounds its size and can be a pixel wider: 533 against 532 at 600 by 400.
        if (whole.width >= 640) {
            EXPECT_GE(p.width, whole.width) << c.w << "x" << c.h;
        }
    }
}

TEST(Recorder, EverySampleAddedFromAnotherThreadReachesTheFile) {
    test_support::TempDir dir;
    const std::string path = (dir.path() / "sound.wav").string();
    host::Recorder recorder;
    std::vector<int16_t> block(2 * 100, 7);
    recorder.add(block.data(), 100);  // before the recording: dropped
    ASSERT_TRUE(recorder.start(
        std::make_unique<host::AudioFileWriter>(path, host::AudioFormat::wav, 48000)));
    // The thread adds 500 blocks of 100 frames while this one writes, so the two calls overlap as
    // they would with a real sound callback.
    std::thread audio([&] {
        for (int i = 0; i < 500; ++i) recorder.add(block.data(), 100);
    });
    // These calls may find nothing or many blocks waiting; what is left over falls to stop().
    for (int i = 0; i < 50; ++i) recorder.write();
    // The thread must have finished before stop(), because blocks added after it are dropped and
    // the count below would fall short.
    audio.join();
    recorder.stop();
    recorder.add(block.data(), 100);  // after it: dropped
    recorder.write();

    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(nullptr, f);
    // Exactly the thread's 500 times 100 frames: none lost between the threads, and neither the
    // block before the start nor the one after the stop let in.
    EXPECT_EQ(50000, info.frames);
    EXPECT_EQ(2, info.channels);
    EXPECT_EQ(48000, info.samplerate);
    sf_close(f);
}

// Two seconds of a chord, left and right apart, as the card plays them.
std::vector<int16_t> test_sound() {
    std::vector<int16_t> stereo(2 * 96000);
    for (size_t i = 0; i < stereo.size() / 2; ++i) {
        // The peaks add up to 12000 at most, well within 16 bits, so the cast cannot overflow. The
        // right channel has a different tone, so swapped channels would show in the comparison of
        // samples.
        stereo[2 * i] = static_cast<int16_t>(9000 * std::sin(i * 0.031) + 3000 * std::sin(i * 0.2));
        stereo[2 * i + 1] = static_cast<int16_t>(7000 * std::sin(i * 0.047));
    }
    return stereo;
}

TEST(AudioFile, TheFormatFollowsTheNamesExtensionInAnyCase) {
    // Only the ending of the last path component counts, so the folder in "out.flac/song" has no
    // say, and the last of two endings wins. Anything unknown, or no ending, gives WAV.
    const struct {
        const char* name;
        host::AudioFormat want;
    } cases[] = {
        {"song.wav", host::AudioFormat::wav},   {"song.flac", host::AudioFormat::flac},
        {"SONG.FLAC", host::AudioFormat::flac}, {"song.ogg", host::AudioFormat::ogg},
        {"song.Oga", host::AudioFormat::ogg},   {"song", host::AudioFormat::wav},
        {"song.raw", host::AudioFormat::wav},   {"out.flac/song", host::AudioFormat::wav},
        {"a.flac.wav", host::AudioFormat::wav}, {"/tmp/x.ogg", host::AudioFormat::ogg},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, host::audio_format_for(c.name)) << c.name;
}

// Each format reads back as a 48 kHz stereo file of every frame written; WAV and FLAC sample
// for sample.
TEST(AudioFile, EachFormatReadsBackWithEveryFrame) {
    const struct {
        const char* name;
        host::AudioFormat format;
        int major;
        bool lossless;
    } cases[] = {
        {"sound.wav", host::AudioFormat::wav, SF_FORMAT_WAV, true},
        {"sound.flac", host::AudioFormat::flac, SF_FORMAT_FLAC, true},
        {"sound.ogg", host::AudioFormat::ogg, SF_FORMAT_OGG, false},
    };
    test_support::TempDir dir;
    const std::vector<int16_t> sound = test_sound();
    const size_t frames = sound.size() / 2;
    for (const auto& c : cases) {
        const std::string path = (dir.path() / c.name).string();
        {
            // The writer lives in its own block and is closed there, so the file is complete
            // before libsndfile opens it for reading.
            host::AudioFileWriter writer(path, c.format, 48000);
            ASSERT_TRUE(writer.ok()) << c.name << ": " << writer.error();
            // In pieces of odd sizes, as the callers write.
            for (size_t at = 0; at < frames; at += 4801)
                EXPECT_TRUE(
                    writer.write(sound.data() + 2 * at, std::min<size_t>(4801, frames - at)));
            EXPECT_TRUE(writer.close()) << c.name << ": " << writer.error();
        }
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(nullptr, f) << c.name;
        EXPECT_EQ(c.major, info.format & SF_FORMAT_TYPEMASK) << c.name;
        EXPECT_EQ(2, info.channels) << c.name;
        EXPECT_EQ(48000, info.samplerate) << c.name;
        EXPECT_EQ(static_cast<sf_count_t>(frames), info.frames) << c.name;
        std::vector<int16_t> back(sound.size());
        EXPECT_EQ(static_cast<sf_count_t>(frames),
                  sf_readf_short(f, back.data(), static_cast<sf_count_t>(frames)));
        // Ogg is lossy, so for it only the format, the rate and the number of frames can be
        // checked.
        if (c.lossless) {
            EXPECT_EQ(sound, back) << c.name;
        }
        sf_close(f);
    }
}

// A file-size limit cuts each format short: a write or the close says so and names why, and
// the writer does not say it went well.
TEST(AudioFile, AWriteCutShortIsReportedInEachFormat) {
    test_support::TempDir dir;
    const std::vector<int16_t> sound = test_sound();
    for (const host::AudioFormat format :
         {host::AudioFormat::wav, host::AudioFormat::flac, host::AudioFormat::ogg}) {
        const std::string path = (dir.path() / ("cut" + std::to_string(int(format)))).string();
        // Made anew in each round and before the writer, so the writer is gone before the limit
        // object is. Opening still has to succeed, since the limit leaves room for a header.
        test_support::FileSizeLimit limit(20000, false);
        host::AudioFileWriter writer(path, format, 48000);
        ASSERT_TRUE(writer.ok()) << writer.error();
        bool all_written = true;
        // The write stands left of the &&, so it is still called after an earlier one has failed;
        // the other way round the later rounds would be skipped. Four rounds of two seconds go far
        // past the limit even when compressed.
        for (int round = 0; round < 4; ++round)
            all_written = writer.write(sound.data(), sound.size() / 2) && all_written;
        const bool closed = writer.close();
        // How much a format holds back decides whether a write or only the close meets the limit,
        // so the test asks for one of them to fail, not for a particular one.
        EXPECT_FALSE(all_written && closed) << int(format);
        EXPECT_FALSE(writer.ok());
        EXPECT_EQ(std::strerror(EFBIG), writer.error()) << int(format);
    }
    // When the file cannot even be opened, the constructor does not throw: the writer keeps the
    // reason, and later writes return false.
    host::AudioFileWriter nowhere((dir.path() / "no/such/folder.wav").string(),
                                  host::AudioFormat::wav, 48000);
    EXPECT_FALSE(nowhere.ok());
    EXPECT_FALSE(nowhere.error().empty());
    EXPECT_FALSE(nowhere.write(sound.data(), 10));
}

TEST(NewFile, ATakenNameOrALinkPlantedUnderItGetsTheNextCounterAndNothingIsFollowed) {
    test_support::TempDir dir;
    InFolder in(dir.path());
    std::ofstream("outside.txt") << "keep";
    std::filesystem::create_symlink("outside.txt", "shot.png");
    std::ofstream("shot-2.png") << "older";
    std::filesystem::create_symlink("nowhere.txt", "shot-3.png");  // a link to nothing yet

    // The plain name is tried first and the counter starts at 2. The link to nothing counts as
    // taken too, although a plain test for existence, which follows links, would call it free;
    // writing through it would create nowhere.txt. The caller owns the descriptor and closes it.
    host::NewFile file = host::create_new_file("shot", "png");
    ASSERT_GE(file.fd, 0) << file.error;
    EXPECT_EQ("shot-4.png", file.name);
    EXPECT_EQ(1, ::write(file.fd, "x", 1));
    ::close(file.fd);
    EXPECT_EQ("keep", read_text("outside.txt"));
    EXPECT_EQ("older", read_text("shot-2.png"));
    EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
    EXPECT_EQ("x", read_text("shot-4.png"));

    // A missing folder is not a taken name, so no counter is tried: the first name comes back with
    // a negative descriptor and the system's reason.
    file = host::create_new_file("no-such-folder/shot", "png");
    EXPECT_LT(file.fd, 0);
    EXPECT_EQ("no-such-folder/shot.png", file.name);
    EXPECT_EQ(std::strerror(ENOENT), file.error);
}

TEST(WindowHost, ShotsAndRecordingsAreNewFilesAndClosingTheWindowCompletesTheRecording) {
    const DummyDrivers drivers;
    test_support::TempDir dir;
    InFolder in(dir.path());
    // Links planted under the names of this second and the next, where a screenshot would go.
    std::ofstream("outside.txt") << "keep";
    // The screenshot is named after the second in which it is taken, which may already be the next
    // one by then, so both names are occupied.
    for (std::time_t t = std::time(nullptr), s = t; s <= t + 1; ++s) {
        char name[64];
        std::strftime(name, sizeof name, "korvane-%Y%m%d-%H%M%S.png", std::localtime(&s));
        std::filesystem::create_symlink("outside.txt", name);
    }
    std::string error;
    std::unique_ptr<platform::Host> window = host::make_sdl_host("test", error);
    ASSERT_TRUE(window) << error;
    platform::Pc pc(*window, {}, dir.path(), {});
    auto key = [](Uint32 type, SDL_Scancode sc) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = KMOD_LCTRL;
        SDL_PushEvent(&e);
    };
    // The second F5 falls into the same second or close to it, so it needs a name of its own, and
    // F6 starts a recording that nobody stops by key. The events wait in the queue until the run
    // takes them in.
    for (SDL_Scancode sc : {SDL_SCANCODE_F5, SDL_SCANCODE_F5, SDL_SCANCODE_F6}) {
        key(SDL_KEYDOWN, sc);
        key(SDL_KEYUP, sc);
    }
    testing::internal::CaptureStderr();
    const host::RunEnd end = host::run_on(pc, *window, [](platform::Pc& p) {
        // The loop has no end of its own: the run is over when wait_retrace does not come back
        // after the quit event. The 30 frames before it give the recording time to receive sound,
        // and the return below only gives the lambda its type.
        for (int frame = 0;; ++frame) {
            if (frame == 30) {
                SDL_Event close{};
                close.type = SDL_QUIT;
                SDL_PushEvent(&close);
            }
            p.wait_retrace();
        }
        return 1;
    });
    const std::string said = testing::internal::GetCapturedStderr();
    // The window is destroyed before the folder is read, so whatever it still does at its end is
    // in the files.
    window.reset();

    EXPECT_EQ(0, end.code) << said;
    EXPECT_EQ("keep", read_text("outside.txt"));
    std::vector<std::string> shots, recordings;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        // The planted links end in .png as well and would be counted as shots.
        if (entry.is_symlink()) continue;
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png") shots.push_back(name);
        if (entry.path().extension() == ".wav") recordings.push_back(name);
    }
    ASSERT_EQ(2u, shots.size()) << said;
    for (const std::string& shot : shots)
        EXPECT_NE(std::string::npos, said.find("test: screenshot " + shot + "\n")) << said;
    ASSERT_EQ(1u, recordings.size()) << said;
    EXPECT_NE(std::string::npos, said.find("test: recording the sound to " + recordings[0] + "\n"))
        << said;
    EXPECT_NE(std::string::npos,
              said.find("test: recording stopped: " + recordings[0] + " saved\n"))
        << said;
    const test_support::WavLayout wav = test_support::read_wav_layout(recordings[0]);
    EXPECT_TRUE(wav.complete()) << wav.file_size << " bytes, the header says " << wav.data_size
                                << " at " << wav.data_offset;
    // A file with a header and no sound would also count as complete, so the amount of sound is
    // checked separately.
    EXPECT_GT(wav.data_size, 0u);
}
