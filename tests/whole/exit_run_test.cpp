// Leaving the magazine: Esc in the menu and the exit item both end with the issue's end screen
// above the cursor and exit code 0.
#include <gtest/gtest.h>

#include "reader/article_directory.h"
#include "tests/whole/whole_run.h"

namespace whole {
namespace {

// The defaults match none of the values the test expects, so a run in which the at_end hook never
// fires fails the checks instead of passing on leftovers.
struct Ending {
    int exit_code = -1;
    std::vector<uint8_t> screen;
    int row = -1, column = -1;
    bool cursor_visible = false;
    int rows = 0;
};

Ending end_with(const std::string& last_steps) {
    IssueDir dir;
    ProbeHost host(start_to_menu() + last_steps + "frames 200\n", dir.path());
    Ending e;
    // The PC is at hand only inside the hook, so the text memory is copied out. The hook writes to
    // e by reference while run_magazine below is still running.
    host.at_end = [&](platform::Pc& pc) {
        EXPECT_EQ(pc.video_mode(), platform::VideoMode::text);
        e.screen.assign(pc.text_memory(), pc.text_memory() + platform::TEXT_MEMORY_BYTES);
        e.row = pc.cursor_row();
        e.column = pc.cursor_column();
        e.cursor_visible = pc.cursor_visible();
        e.rows = pc.text_rows();
    };
    e.exit_code = run_magazine(host, dir).exit_code;
    return e;
}

TEST(ExitRun, EscAndTheExitItemEndAlikeWithTheEndScreenAboveTheCursor) {
    const Ending by_esc = end_with(menu_key("esc"));
    const Ending by_item = end_with(menu_move(0, EXIT_ITEM) + menu_click());
    const std::vector<uint8_t> issue =
        read_file(std::filesystem::path(KORVANE_DATA_DIR) / "kor001.dat");
    // This is an iterator into issue, so issue must stay alive and unchanged while it is used.
    const auto end_screen = issue.begin() + reader::END_SCREEN_OFFSET;
    for (const Ending* e : {&by_esc, &by_item}) {
        EXPECT_EQ(e->exit_code, 0);
        EXPECT_EQ(e->rows, 50);
        EXPECT_EQ(e->row, 43);
        EXPECT_EQ(e->column, 0);
        EXPECT_TRUE(e->cursor_visible);
        // It is an ASSERT because the comparison below reads 43 * 160 = 6880 bytes: 43 rows of 80
        // cells, two bytes each. Row 43, where the cursor stands, is the first row after them.
        ASSERT_EQ(e->screen.size(), platform::TEXT_MEMORY_BYTES);
        EXPECT_TRUE(std::equal(e->screen.begin(), e->screen.begin() + 43 * 160, end_screen))
            << "rows 0..42 show the end screen";
    }
    // This compares the whole text memory, including the rows from the cursor down, which the
    // comparison with the issue leaves out.
    EXPECT_EQ(by_esc.screen, by_item.screen);
    EXPECT_FALSE(std::all_of(end_screen, end_screen + 43 * 160, [](uint8_t b) { return b == 0; }))
        << "the issue has an end screen of its own";
}

}  // namespace
}  // namespace whole
