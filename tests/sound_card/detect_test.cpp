/*
 * Checks how the sound card is found from the ULTRASND variable and what the user is told when it
 * isn't. Each case builds a PC with a chosen environment, runs the detection on a fresh music
 * record, and compares the result, the port and the exact console text. Further tests follow the
 * notice onto the text screen, and the machine profile into both the environment and the emulated
 * card.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/card.h"
#include "platform/gf1.h"
#include "tests/support/test_pc.h"

namespace {

using test_support::TestPc;

// The text of one row of the 80-column text screen, trailing blanks removed.
std::string text_row(platform::Pc& pc, int row) {
    std::string s;
    // Each screen cell takes two bytes, the character first, hence the factor 2.
    for (int c = 0; c < platform::TEXT_COLUMNS; ++c)
        s += static_cast<char>(pc.text_memory()[2 * (row * platform::TEXT_COLUMNS + c)]);
    // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty
    // string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct Detection {
    bool available;
    uint16_t card_port;
    std::string console;  // what reached the host's standard output
};

Detection detect(TestPc& t) {
    music::Music m(*t.pc);
    music::detect_sound_card(m);
    return {m.available, m.card_port, t.host.terminal_text};
}

// The PC lives only for this call; the result holds its own copy of the console text.
Detection detect(std::vector<std::string> environment) {
    TestPc t({}, std::move(environment));
    return detect(t);
}

const std::string NO_CARD =
    "\n\nNo Gravis Ultrasound found!!!!\nPlease check your GUS-Enviroment....\n"
    "Running Korvane without music!!!!";
const std::string UNSUPPORTED =
    "\n\nBaseport of Gravis Ultrasound not supported!!!!\nRunning Korvane without music!!!!";

// A variable whose name starts at byte `at` of the environment block, after one filler.
std::vector<std::string> name_at(size_t at) {
    // "F=", at - 3 filler characters and the terminating zero make up exactly `at` bytes: 2 + 1996
    // + 1 = 1999. `at` must be at least 3, or the subtraction wraps.
    return {"F=" + std::string(at - 3, 'x'), "ULTRASND=240,3,3,5,5"};
}

}  // namespace

TEST(Detection, EnvironmentTable) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
        uint16_t port;  // 0: no music
        const std::string* notice;
    };
    // The cases store pointers to their notices, so this string must outlive the table.
    const std::string none;
    // The digit after the 2 selects the port, from 210h to 260h in these cases, and "21" is
    // already enough. The name matches anywhere in the block, even inside another variable, but no
    // later than byte 1999. The first match decides, even when its port is refused.
    const Case cases[] = {
        {"240 with DMA and interrupts", {"PATH=C:\\", "ULTRASND=240,3,3,5,5"}, 0x240, &none},
        {"220", {"ULTRASND=220"}, 0x220, &none},
        {"21", {"ULTRASND=21"}, 0x210, &none},
        {"260", {"ULTRASND=260,1,1,7,7"}, 0x260, &none},
        {"2A0", {"ULTRASND=2A0,3,3,5,5"}, 0, &UNSUPPORTED},
        {"270", {"ULTRASND=270"}, 0, &UNSUPPORTED},
        {"320", {"ULTRASND=320"}, 0, &UNSUPPORTED},
        {"one character", {"ULTRASND=2"}, 0, &UNSUPPORTED},
        {"empty value", {"ULTRASND="}, 0, &UNSUPPORTED},
        {"no variable", {"PATH=C:\\DOS"}, 0, &NO_CARD},
        {"empty environment", {}, 0, &NO_CARD},
        {"lower case", {"ultrasnd=240"}, 0, &NO_CARD},
        {"blank before =", {"ULTRASND =240"}, 0, &NO_CARD},
        {"first of two decides", {"ULTRASND=220", "ULTRASND=240"}, 0x220, &none},
        {"first of two decides, bad first", {"ULTRASND=300", "ULTRASND=240"}, 0, &UNSUPPORTED},
        {"tail of a longer name", {"MYULTRASND=250"}, 0x250, &none},
        {"inside another value", {"X=AULTRASND=230"}, 0x230, &none},
        {"name at byte 1999", name_at(1999), 0x240, &none},
        {"name at byte 2000", name_at(2000), 0, &NO_CARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Detection d = detect(c.env);
        EXPECT_EQ(c.port != 0, d.available);
        EXPECT_EQ(c.port, d.card_port);
        // A successful detection must print nothing, so its notice is the empty string.
        EXPECT_EQ(*c.notice, d.console);
    }
}

TEST(Detection, NoticeGoesToTheTextScreenAtTheCursor) {
    TestPc t({}, {"ULTRASND=2A0"});
    // The notice opens with two line breaks, so from row 3 its first text lands on row 5.
    t.pc->set_cursor_position(3, 0);
    detect(t);
    EXPECT_EQ("Baseport of Gravis Ultrasound not supported!!!!", text_row(*t.pc, 5));
    EXPECT_EQ("Running Korvane without music!!!!", text_row(*t.pc, 6));

    // With no ULTRASND and the cursor still in the top row, the same two breaks put the text on
    // row 2.
    TestPc u;
    detect(u);
    EXPECT_EQ("No Gravis Ultrasound found!!!!", text_row(*u.pc, 2));
    EXPECT_EQ("Please check your GUS-Enviroment....", text_row(*u.pc, 3));
    EXPECT_EQ("Running Korvane without music!!!!", text_row(*u.pc, 4));
}

TEST(Detection, MachineEnvironmentFollowsTheProfile) {
    platform::MachineProfile p;
    auto ultrasnd = [](const std::vector<std::string>& env) {
        // rfind limited to position 0 is a prefix test, so the name inside another variable
        // doesn't count here.
        for (const std::string& s : env)
            if (s.rfind("ULTRASND=", 0) == 0) return s;
        return std::string();
    };
    EXPECT_EQ("ULTRASND=240,3,3,5,5", ultrasnd(host::dos_environment(p, nullptr)));
    p.gus_port = 0x220;
    EXPECT_EQ("ULTRASND=220,3,3,5,5", ultrasnd(host::dos_environment(p, nullptr)));
    // An explicit setting wins over the profile, whose port is still 220h at this point.
    EXPECT_EQ("ULTRASND=260,1,1,7,7", ultrasnd(host::dos_environment(p, "260,1,1,7,7")));
    p.gus = false;
    EXPECT_EQ("", ultrasnd(host::dos_environment(p, nullptr)));

    // Joins both halves: the environment made from a default profile must be one that the
    // detection accepts.
    const Detection d = detect(host::dos_environment(platform::MachineProfile{}, nullptr));
    EXPECT_TRUE(d.available);
    EXPECT_EQ(0x240, d.card_port);

    // The card itself: moved by gus_port, gone with gus=0 (its ports then read FFh).
    TestPc moved(platform::parse_machine_profile("gus_port=220"));
    ASSERT_NE(nullptr, moved.pc->sound_chip());
    EXPECT_EQ(0x220, moved.pc->sound_chip()->base_port());
    moved.pc->ports().out8(0x220 + 0x102, 5);
    // The voice select register reads back what was written, which shows that a chip answers at
    // the moved address.
    EXPECT_EQ(5, moved.pc->ports().in8(0x220 + 0x102));
    TestPc none(platform::parse_machine_profile("gus=0"));
    EXPECT_EQ(nullptr, none.pc->sound_chip());
    none.pc->ports().out8(0x240 + 0x102, 5);
    EXPECT_EQ(0xFF, none.pc->ports().in8(0x240 + 0x102));
}
