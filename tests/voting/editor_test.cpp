/*
 * Drives the vote editor with queued keys, then checks the text screen and the cursor it leaves
 * behind. Keys are queued before run(), which feeds them in at retraces; a false result means the
 * editor was still waiting after the last key, so its screen can be read in the middle of an
 * entry. Expected positions are screen positions: the origin of a box plus the row and column
 * inside it, with box 0 starting at row 5, column 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/voting/vote_session.h"

using vote_test::VoteSession;

namespace {

struct Cell {
    int row, column;
    uint8_t character;
};

// One key sequence and the state it must leave. An empty cells list checks the cursor alone.
struct EditCase {
    const char* name;
    std::function<void(VoteSession&)> keys;
    int cursor_row, cursor_column;  // on screen
    std::vector<Cell> cells;
};

TEST(VoteEditor, OpensTheFormInFiftyRowsWithTheCursorInBoxZero) {
    VoteSession s;
    s.display.work.fill(40);
    ASSERT_FALSE(s.run());
    // The menu faded out first: 64 steps, each one retrace.
    EXPECT_EQ(0, s.display.work[0]);
    // The fade's 64 retraces plus at least one frame spent waiting for a key.
    EXPECT_GE(s.t.host.retraces, 65u);
    EXPECT_EQ(platform::VideoMode::text, s.t.pc->video_mode());
    EXPECT_EQ(50, s.t.pc->text_rows());
    EXPECT_TRUE(s.t.pc->cursor_visible());
    EXPECT_EQ(5, s.t.pc->cursor_row());
    EXPECT_EQ(0, s.t.pc->cursor_column());
    voting::VoteForm fresh = voting::make_vote_form();
    // 8000 bytes are 50 rows of 80 cells, a character and an attribute byte each, so colours are
    // compared too.
    EXPECT_EQ(0, std::memcmp(fresh.form_screen(), s.t.pc->text_memory(), 8000));
}

// A box is 19 cells wide, so after end the letters x, y and z all land on column 18 and the bar in
// column 19 must survive. Backspace blanks the cell under the cursor before stepping left: after
// "ab" it clears column 2 and stops on the b. For the last case, seven pgup reach box 7 at row 18,
// column 60; nine downs and two letters then give row 27, column 62.
TEST(VoteEditor, Keys) {
    // clang-format off
    const EditCase cases[] = {
        {"letters typed bright white", [](VoteSession& s) { s.type("ab"); }, 5, 2,
         {{5, 0, 'a'}, {5, 1, 'b'}}},
        {"column 18 is typed over", [](VoteSession& s) { s.press("end"); s.type("xyz"); }, 5, 18,
         {{5, 18, 'z'}, {5, 17, ' '}, {5, 19, 0xB3}}},
        {"backspace in column 0 blanks it and stays",
         [](VoteSession& s) { s.type("q"); s.press("home"); s.press("backspace"); }, 5, 0,
         {{5, 0, ' '}}},
        {"backspace after two letters blanks the cell under the cursor",
         [](VoteSession& s) { s.type("ab"); s.press("backspace"); }, 5, 1,
         {{5, 0, 'a'}, {5, 1, 'b'}, {5, 2, ' '}}},
        {"enter goes to column 0 of the next row",
         [](VoteSession& s) { s.type("ab"); s.press("enter"); }, 6, 0, {}},
        {"enter on row 9 is ignored",
         [](VoteSession& s) { s.press("right", 2); s.press("down", 12); s.press("enter"); }, 14, 2,
         {}},
        {"up and left stop at the box's first cell",
         [](VoteSession& s) { s.press("up"); s.press("left"); }, 5, 0, {}},
        {"up and down keep the column",
         [](VoteSession& s) { s.press("right", 3); s.press("down", 2); s.press("up"); }, 6, 3, {}},
        {"home and end keep the row",
         [](VoteSession& s) { s.press("down", 4); s.press("end"); s.press("home"); s.press("end"); },
         9, 18, {}},
        {"right stops at column 18", [](VoteSession& s) { s.press("right", 25); }, 5, 18, {}},
        {"pgdn in box 0 is ignored", [](VoteSession& s) { s.press("right"); s.press("pgdn"); }, 5,
         1, {}},
        {"pgup walks the boxes and stops in box 11", [](VoteSession& s) { s.press("pgup", 13); },
         31, 60, {}},
        {"pgup from box 3 goes to box 4", [](VoteSession& s) { s.press("pgup", 4); }, 18, 0, {}},
        {"pgdn goes back a box to its first cell",
         [](VoteSession& s) { s.press("pgup", 6); s.press("down"); s.press("pgdn"); }, 18, 20, {}},
        {"a function key stores character 0",
         [](VoteSession& s) { s.type("a"); s.press("f5"); s.type("b"); }, 5, 3,
         {{5, 0, 'a'}, {5, 1, 0}, {5, 2, 'b'}}},
        {"tab is stored like a letter", [](VoteSession& s) { s.press("tab"); }, 5, 1,
         {{5, 0, 0x09}}},
        {"typing in another box",
         [](VoteSession& s) { s.press("pgup", 7); s.press("down", 9); s.type("Me"); }, 27, 62,
         {{27, 60, 'M'}, {27, 61, 'e'}}},
    };
    // clang-format on
    for (const EditCase& c : cases) {
        // A new session for each case, because entries and the current box would otherwise carry
        // over into the next one.
        VoteSession s;
        c.keys(s);
        ASSERT_FALSE(s.run()) << c.name;
        EXPECT_EQ(c.cursor_row, s.t.pc->cursor_row()) << c.name;
        EXPECT_EQ(c.cursor_column, s.t.pc->cursor_column()) << c.name;
        for (const Cell& cell : c.cells) {
            EXPECT_EQ(cell.character, s.cell(cell.row, cell.column)[0])
                << c.name << " at " << cell.row << "," << cell.column;
            // Typing and blanking must leave the bright white attribute in place; the separator
            // bar has the same one.
            EXPECT_EQ(0x0F, s.cell(cell.row, cell.column)[1]) << c.name;
        }
    }
}

// Keys waiting in the BIOS buffer are not flushed when the editor opens. F3 has no character, so
// it stores 0 in column 0 and pushes k and x to columns 1 and 2.
TEST(VoteEditor, KeysLeftInTheBufferByTheMenuComeFirst) {
    VoteSession s;
    s.press_now("f3");  // a song switch in the menu
    s.press_now("k");
    s.type("x");
    ASSERT_FALSE(s.run());
    EXPECT_EQ(0, s.cell(5, 0)[0]);
    EXPECT_EQ('k', s.cell(5, 1)[0]);
    EXPECT_EQ('x', s.cell(5, 2)[0]);
    EXPECT_EQ(3, s.t.pc->cursor_column());
}

TEST(VoteEditor, EntriesSurviveAnAbandonedSenderEntry) {
    VoteSession s;
    s.press("pgup");
    s.press("down");
    s.type("Avery");
    s.press("esc");  // leaves the editor
    s.press("esc");  // abandons the file name
    ASSERT_TRUE(s.run());
    EXPECT_TRUE(s.files().empty());
    // The entry lives in the form itself, not just on the screen: pgup and down lead to row 6,
    // column 20, which is byte 1000.
    EXPECT_EQ('A', s.vote.form_screen()[(6 * 80 + 20) * 2]);

    // The next visit shows the entries and starts in the box that was left.
    ASSERT_FALSE(s.run());
    EXPECT_EQ(0, std::memcmp(s.vote.form_screen(), s.t.pc->text_memory(), 8000));
    EXPECT_EQ('y', s.cell(6, 24)[0]);
    // The box is remembered but the place inside it is not: typing stopped at row 6, column 25,
    // and the cursor returns to the box's first cell.
    EXPECT_EQ(5, s.t.pc->cursor_row());
    EXPECT_EQ(20, s.t.pc->cursor_column());
}

}  // namespace
