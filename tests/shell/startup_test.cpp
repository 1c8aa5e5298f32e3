/*
 * Runs the whole program from its start on test machines that lack one requirement or just meet
 * it. Refused machines are told apart by the exact text printed, and accepted ones by how far the
 * run gets: to the intro, or into the menu's fade-in. The last test checks that the video window
 * lands on the same address whatever the granularity.
 */
#include <gtest/gtest.h>

#include "shell/magazine.h"
#include "tests/support/test_pc.h"

using test_support::run_headless;
using test_support::TempDir;

namespace {

const char* const NO_VESA =
    "\n\nNo VESA-driver found!!!!\nPlease install a VESA-driver for you graphics-adapter....\n\n";
const char* const BAD_GRANULARITY =
    "\n\nGranularity of VESA-mode not supported!!!!\nPlease check your VESA-driver instruction "
    "(Your driver should support a\ngranularity between 1 and 64 Kbyte....\n\n";
const char* const NO_EMM = "\n\nNo EMM-driver found!!!!\nPlease check your 'config.sys'....\n\n";
const char* const FEW_PAGES =
    "\n\nNot enough Expanded Memory (need at least 1Mbyte)!!!!\nPlease check your "
    "'config.sys'....\n\n";
const char* const NO_MOUSE = "\n\nNo mouse-driver found!!!!\nPlease install one....\n\n";

platform::MachineProfile profile(const std::string& text) {
    return platform::parse_machine_profile(text);
}

}  // namespace

// The exit code is 0 for every refusal, so only the text shows which check failed. 63 pages is one
// below the 64 pages of 16 KB that make 1 MB.
TEST(StartUp, EachFailedCheckPrintsItsMessageAndExitsWithZero) {
    struct Case {
        const char* machine;
        const char* message;
    } cases[] = {
        {"vesa=0", NO_VESA},
        {"vesa_status=014F", NO_VESA},
        {"vesa=0 mouse=0 emm=0", NO_VESA},  // only the first failing check is reported
        {"granularity=3", BAD_GRANULARITY},
        {"granularity=0", BAD_GRANULARITY},
        {"granularity=128", BAD_GRANULARITY},
        {"emm=0", NO_EMM},
        {"ems_pages=63", FEW_PAGES},
        {"mouse=0", NO_MOUSE},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto run = run_headless(&shell::run_magazine, dir.path(), "", profile(c.machine));
        EXPECT_EQ(0, run.exit_code) << c.machine;
        EXPECT_EQ(c.message, run.stdout_text) << c.machine;
    }
}

TEST(StartUp, SixtyFourFreePagesPassAndTheIntroWaitsForTheSpaceBar) {
    TempDir dir;
    dir.write("kor005.dat", std::vector<uint8_t>(372736, 1));
    // Keys other than the space bar change nothing; the run then ends for want of input.
    auto run =
        run_headless(&shell::run_magazine, dir.path(), "key a\nkey enter\nframes 5\nshot intro\n",
                     profile("ems_pages=64 gus=0"));
    // Code 3 marks the end of the scripted input, whereas a failed start-up check would give 0 and
    // print its message.
    EXPECT_EQ(3, run.exit_code);
    EXPECT_EQ("", run.stdout_text);
    EXPECT_TRUE(dir.exists("intro.txt"));
}

TEST(StartUp, GranularityTable) {
    const std::pair<int, int> table[] = {{64, 1}, {32, 2}, {16, 4}, {8, 8},
                                         {4, 16}, {2, 32}, {1, 64}};
    for (auto [granularity, step] : table) {
        test_support::TestPc t(profile("gus=0 granularity=" + std::to_string(granularity)));
        t.dir.write("kor005.dat", std::vector<uint8_t>(372736, 1));
        // The space bar is pressed before the program starts, so its intro finds the key already
        // waiting.
        test_support::tap_key(*t.pc, 0x39);
        // The menu's entry takes 50 retraces and the fade-in 64 more, so 55 falls inside the fade.
        t.host.frame_limit = 55;  // stop in the menu's fade-in, after the menu copy
        try {
            shell::run_magazine(*t.pc);
        } catch (const platform::HostStop&) {
        }
        // The menu copy placed windows 0..4: the last position is 4 x WindowStep.
        EXPECT_EQ(static_cast<uint32_t>(4 * step * granularity * 1024), t.pc->window_base())
            << granularity;
    }
}
