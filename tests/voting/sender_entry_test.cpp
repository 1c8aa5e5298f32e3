#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <cstring>
#include <functional>

#include "tests/voting/vote_session.h"

using vote_test::VoteSession;

namespace {

std::string row_text(VoteSession& s, int row, int first, int last) {
    std::string out;
    for (int c = first; c <= last; ++c) out += static_cast<char>(s.cell(row, c)[0]);
    return out;
}

TEST(SenderEntry, TheFieldsAreAskedInTurnOnABlankScreen) {
    VoteSession s;
    s.type("hi");
    s.press("esc");
    ASSERT_FALSE(s.run());
    // The form went into the sheet; the screen is black on black but for the first label.
    EXPECT_EQ('h', s.vote.form_screen()[(5 * 80) * 2]);
    EXPECT_EQ("Filename: ", row_text(s, 0, 0, 9));
    EXPECT_EQ(0x07, s.cell(0, 0)[1]);
    EXPECT_EQ(' ', s.cell(1, 0)[0]);
    EXPECT_EQ(0x00, s.cell(1, 0)[1]);
    EXPECT_EQ(0x00, s.cell(0, 10)[1]);
    EXPECT_EQ(0, s.t.pc->cursor_row());
    EXPECT_EQ(10, s.t.pc->cursor_column());

    VoteSession t;
    t.press("esc");
    t.type("abc");
    t.press("enter");
    t.type("Jo");
    ASSERT_FALSE(t.run());
    EXPECT_EQ("abc", row_text(t, 0, 10, 12));
    EXPECT_EQ(0x02, t.cell(0, 10)[1]);  // typed cells are green
    EXPECT_EQ("Handle  : Jo", row_text(t, 1, 0, 11));
    EXPECT_EQ(' ', t.cell(2, 0)[0]);  // the group's label is not shown yet
    EXPECT_EQ(1, t.t.pc->cursor_row());
    EXPECT_EQ(12, t.t.pc->cursor_column());
}

// The vote file as it must be: the handle and group at 0 and 16, zeros between, the form.
std::vector<uint8_t> expected_file(const uint8_t* form, const char* handle, const char* group) {
    std::vector<uint8_t> file(8032, 0);
    std::memcpy(file.data(), handle, 8);
    std::memcpy(file.data() + 16, group, 8);
    std::memcpy(file.data() + 32, form, 8000);
    return file;
}

TEST(SenderEntry, WritesTheVoteFileByteForByte) {
    VoteSession s;
    s.press("pgup", 2);
    s.type("Zed Tracker");
    s.press("esc");
    s.type("votes");
    s.press("enter");
    s.type("Nox");
    s.press("left");
    s.press("backspace");  // the x becomes 0, the cursor goes back to the o
    s.press("enter");
    s.type("Quill Frame Co");  // more than eight: the last cell is typed over
    s.press("enter");
    ASSERT_TRUE(s.run());
    ASSERT_EQ(std::set<std::string>{"votes.vts"}, s.files());

    voting::VoteForm form = voting::make_vote_form();
    const char* typed = "Zed Tracker";
    for (int i = 0; typed[i]; ++i)
        form.form_screen()[(5 * 80 + 40 + i) * 2] = static_cast<uint8_t>(typed[i]);
    const char handle[8] = {'N', 'o', 0, ' ', ' ', ' ', ' ', ' '};
    const char group[8] = {'Q', 'u', 'i', 'l', 'l', ' ', 'F', 'o'};
    EXPECT_EQ(expected_file(form.form_screen(), handle, group), s.t.dir.read("votes.vts"));
    // After the entry the cursor fields stand in the last field.
    EXPECT_EQ(10, s.vote.base_column);
    EXPECT_EQ(2, s.vote.base_row);
    EXPECT_EQ(7, s.vote.cursor_column);
    EXPECT_EQ(2, s.vote.box_index);
}

TEST(SenderEntry, EnterThreeTimesLeavesEightSpacesEverywhere) {
    VoteSession s;
    s.press("esc");
    s.press("enter", 3);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(0, std::memcmp(s.vote.file_name.data(), "        .vts", 13));
    EXPECT_EQ(0, std::memcmp(s.vote.sheet.data(), "        ", 8));
    EXPECT_EQ(0, std::memcmp(s.vote.sheet.data() + 16, "        ", 8));
    // A name of spaces only is no name DOS accepts: nothing is written.
    EXPECT_TRUE(s.files().empty());

    VoteSession t;
    t.press("esc");
    t.type("blank");
    t.press("enter", 3);
    ASSERT_TRUE(t.run());
    const std::vector<uint8_t> file = t.t.dir.read("blank.vts");
    ASSERT_EQ(8032u, file.size());
    EXPECT_EQ(std::vector<uint8_t>(8, 0x20), std::vector<uint8_t>(file.begin(), file.begin() + 8));
    EXPECT_EQ(std::vector<uint8_t>(8, 0),
              std::vector<uint8_t>(file.begin() + 8, file.begin() + 16));
    EXPECT_EQ(std::vector<uint8_t>(8, 0x20),
              std::vector<uint8_t>(file.begin() + 16, file.begin() + 24));
    EXPECT_EQ(std::vector<uint8_t>(8, 0),
              std::vector<uint8_t>(file.begin() + 24, file.begin() + 32));
}

TEST(SenderEntry, NameEndsAtTheFirstZero) {
    struct Case {
        std::function<void(VoteSession&)> keys;
        const char* file;
        // clang-format off
    } cases[] = {
        {[](VoteSession& s) { s.type("abcdefghij"); }, "abcdefgj.vts"},  // column 17 typed over
        {[](VoteSession& s) { s.type("abc"); s.press("backspace"); }, "abc"},
        {[](VoteSession& s) { s.type("ab"); s.press("f1"); s.type("cd"); }, "ab"},
        {[](VoteSession& s) { s.type("Mix"); }, "Mix.vts"},  // the case as typed
        {[](VoteSession& s) { s.type("a.txt"); s.press("backspace"); }, "a.txt"},
    };
    // clang-format on
    for (const Case& c : cases) {
        VoteSession s;
        s.press("esc");
        c.keys(s);
        s.press("enter", 3);
        ASSERT_TRUE(s.run()) << c.file;
        EXPECT_EQ(std::set<std::string>{c.file}, s.files());
        EXPECT_EQ(8032u, s.t.dir.read(c.file).size()) << c.file;
    }
}

TEST(SenderEntry, TheSameNameTwiceReplacesTheFirstFile) {
    VoteSession s;
    for (const char* vote : {"first", "second"}) {
        s.type(vote);
        s.press("esc");
        s.type("top");
        s.press("enter", 3);
        ASSERT_TRUE(s.run());
    }
    ASSERT_EQ(std::set<std::string>{"top.vts"}, s.files());
    const std::vector<uint8_t> file = s.t.dir.read("top.vts");
    // The second visit started in box 0 again and typed over the first entry.
    EXPECT_EQ(0, std::memcmp(file.data() + 32, s.vote.form_screen(), 8000));
    EXPECT_EQ('s', file[32 + 5 * 160]);
    EXPECT_EQ('d', file[32 + 5 * 160 + 10]);  // "first" had no sixth letter
}

TEST(VoteFileName, ByTheDosRules) {
    auto name_of = [](const std::string& eight, std::string* why = nullptr) {
        std::array<uint8_t, 13> n{};
        std::memcpy(n.data(), eight.data(), eight.size());
        std::memcpy(n.data() + 8, ".vts", 5);
        return voting::vote_file_dos_name(n, why);
    };
    struct Good {
        std::string typed, name;
        // clang-format off
    } good[] = {
        {"vote    ", "vote.vts"}, {"abcdefgh", "abcdefgh.vts"}, {std::string("abc\0defg", 8), "abc"},
        {"COM0    ", "COM0.vts"}, {"CONSOLE ", "CONSOLE.vts"},  {"LPT10   ", "LPT10.vts"},
        {"a.b     ", "a.b.vts"},  {"$_-!~#@%", "$_-!~#@%.vts"}, {std::string("x  \0    ", 8), "x"},
        {"a b     ", "a b.vts"},  {" ab     ", " ab.vts"},    {"caf\x82    ", "caf\x82.vts"},
        {"\xff       ", "\xff.vts"},
    };
    // clang-format on
    for (const Good& g : good) EXPECT_EQ(g.name, name_of(g.typed).value_or("(refused)")) << g.typed;

    // clang-format off
    const std::string bad[] = {
        "        ", std::string("\0bcdefgh", 8), "..      ", std::string(".\0      ", 8),
        ".hidden ", "a/b     ", "..\\x    ", "c:x     ",
        "con     ", "CON     ", "Prn     ", "aux     ", "nul     ", "com1    ", "COM9    ",
        "lpt1    ", "LpT9    ", "clock$  ", "CLOCK$  ", std::string("nul.x\0  ", 8),
        "\"q\"     ", "a*      ", "a+      ", "a,      ", "a;      ", "a<      ", "a=      ",
        "a>      ", "a?      ", "a[      ", "a]      ", "a|      ", "\ta      ", "a\x1b     ",
        "a\x7f     ",
    };
    // clang-format on
    for (const std::string& b : bad) {
        std::string why;
        EXPECT_FALSE(name_of(b, &why).has_value()) << b;
        EXPECT_FALSE(why.empty()) << b;
    }
}

// A refused name leaves the form as it is and writes nothing; the sender screen says why, in
// the fields' green, for two seconds, and then the menu comes back.
TEST(SenderEntry, ARefusedNameSaysWhyAndReturnsToTheMenu) {
    const struct {
        const char* typed;
        const char* said;
    } cases[] = {{"../evil", "a file name cannot start with a dot."},
                 {"/tmp/x", "a file name cannot hold /"},
                 {"c:vote", "a file name cannot hold :"},
                 {"con", "con is the name of a DOS device."},
                 {"a?b", "a file name cannot hold ?"},
                 {"", "the file name is empty."}};
    for (const auto& c : cases) {
        VoteSession s;
        s.press("esc");
        s.type(c.typed);
        s.press("enter", 3);
        std::string shown;
        uint64_t frames_shown = 0;
        uint8_t attribute = 0;
        auto feed = s.t.host.on_retrace;
        s.t.host.on_retrace = [&](platform::Pc& pc) {
            std::string row;
            for (int col = 0; col < 80; ++col)
                row += static_cast<char>(pc.text_memory()[(4 * 80 + col) * 2]);
            if (pc.video_mode() == platform::VideoMode::text &&
                row.starts_with("Nothing was written: ")) {
                shown = row.substr(0, row.find_last_not_of(' ') + 1);
                attribute = pc.text_memory()[4 * 160 + 1];
                ++frames_shown;
            }
            feed(pc);
        };
        ASSERT_TRUE(s.run()) << c.typed;
        EXPECT_TRUE(s.files().empty()) << c.typed;
        EXPECT_EQ(0u, shown.find(std::string("Nothing was written: ") + c.said)) << shown;
        EXPECT_EQ(0x02, attribute);
        EXPECT_EQ(140u, frames_shown) << c.typed;  // two seconds of 70 Hz frames
    }
}

// A name with a space inside or a character from 80h up is written, in UTF-8.
TEST(SenderEntry, SpacesAndCodePageCharactersAreKeptInTheName) {
    VoteSession s;
    s.press("esc");
    s.type("my vote");
    s.press("enter", 3);
    ASSERT_TRUE(s.run());
    EXPECT_EQ(std::set<std::string>{"my vote.vts"}, s.files());

    // A byte from 80h up (no key of a US keyboard types one): é of code page 437.
    VoteSession t;
    std::memcpy(t.vote.file_name.data(), "caf\x82    .vts", 13);
    ASSERT_TRUE(voting::write_vote_file(*t.t.pc, t.vote));
    EXPECT_EQ(std::set<std::string>{"caf\u00e9.vts"}, t.files());
}

// A save that fails writes nothing and leaves an older file whole; the sender screen says why
// for two seconds, as for a refused name, and the menu comes back.
TEST(SenderEntry, AFailedSaveSaysWhyAndLeavesTheOlderFileWhole) {
    const std::vector<uint8_t> older(8032, 0x5A);
    const struct {
        const char* what;
        const char* said;
    } cases[] = {
        // A file-size limit, which holds for root as well as a read-only directory would for
        // other users: the new file cannot be written whole.
        {"full disk", "the disk is full."},
        {"read-only file", "access denied: the disk or the file is write-protected."},
        {"a folder of the name", "something of that name that is no vote is there."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        VoteSession s;
        if (what == "a folder of the name")
            std::filesystem::create_directory(s.t.dir.path() / "keep.vts");
        else s.t.dir.write("keep.vts", older);
        if (what == "read-only file") chmod((s.t.dir.path() / "keep.vts").c_str(), 0444);
        s.press("esc");
        s.type("keep");
        s.press("enter", 3);
        std::string shown;
        uint64_t frames_shown = 0;
        auto feed = s.t.host.on_retrace;
        s.t.host.on_retrace = [&](platform::Pc& pc) {
            std::string row;
            for (int col = 0; col < 80; ++col)
                row += static_cast<char>(pc.text_memory()[(4 * 80 + col) * 2]);
            if (pc.video_mode() == platform::VideoMode::text &&
                row.starts_with("Nothing was written: ")) {
                shown = row.substr(0, row.find_last_not_of(' ') + 1);
                ++frames_shown;
            }
            feed(pc);
        };
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4096;
        if (what == "full disk") {
            ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        }
        const bool ended = s.run();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        ASSERT_TRUE(ended);
        EXPECT_EQ(std::string("Nothing was written: ") + c.said, shown);
        EXPECT_EQ(140u, frames_shown);                            // two seconds of 70 Hz frames
        EXPECT_EQ(std::set<std::string>{"keep.vts"}, s.files());  // no partial file left behind
        if (what != "a folder of the name") {
            EXPECT_EQ(older, s.t.dir.read("keep.vts"));
        }
    }
}

}  // namespace
