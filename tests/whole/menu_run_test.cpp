// The start of the magazine and its menu, as a user sees them.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/whole/whole_run.h"

namespace whole {
namespace {

// The box starts inside out, so the first pixel sets all four edges. A box of no pixels keeps
// right at -1, which the test below takes as the sign that an item has no pixels.
struct Box {
    int left = 640, top = 480, right = -1, bottom = -1;
};

Box box_of(const std::vector<uint32_t>& pixels) {
    Box b;
    for (uint32_t a : pixels) {
        // Addresses run line by line: 1285 is 2 * 640 + 5, which gives x 5 and y 2.
        const int x = static_cast<int>(a % 640), y = static_cast<int>(a / 640);
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

TEST(MenuRun, IntroWaitsForTheSpaceBarThenTheMenuComesUpWithTheFirstItemLit) {
    IssueDir dir;
    ProbeHost host(
        "frames 10\nshot intro\n"
        "key a\nkey enter\nkey esc\nframes 300\nshot still_intro\n"
        "key space\nframes 120\nshot menu\n",
        dir.path());
    // The intro check fills this and the still_intro check compares with it. That works because
    // shots are taken in script order, and the variable outlives the run.
    std::string intro_text;
    host.at("intro", [&](platform::Pc& pc) {
        ASSERT_EQ(pc.video_mode(), platform::VideoMode::text);
        EXPECT_EQ(pc.text_rows(), 50);
        EXPECT_FALSE(pc.cursor_visible());
        for (int r = 0; r < 50; ++r) intro_text += text_row(pc, r) + "\n";
        EXPECT_NE(intro_text.find("Welcome!"), std::string::npos);
        EXPECT_NE(intro_text.find("I S S U E"), std::string::npos);
    });
    host.at("still_intro", [&](platform::Pc& pc) {
        ASSERT_EQ(pc.video_mode(), platform::VideoMode::text);
        std::string now;
        for (int r = 0; r < 50; ++r) now += text_row(pc, r) + "\n";
        EXPECT_EQ(now, intro_text) << "only the space bar leaves the intro";
    });
    host.at("menu", [&](platform::Pc& pc) {
        expect_menu_with(pc, 0);
        // Every item owns pixels of its colour, in two columns of nine rows.
        std::vector<Box> boxes;
        for (int i = 0; i < MENU_ITEMS; ++i) {
            // Item i is drawn in colour number 32 + i, so its pixels are found by number even
            // while its DAC entry is black.
            boxes.push_back(box_of(pixels_of(pc, static_cast<uint8_t>(32 + i))));
            ASSERT_GE(boxes.back().right, 0) << "item " << i;
        }
        for (int i = 0; i < MENU_ITEMS; ++i) {
            // Items 0 to 8 form the left column and 9 to 17 the right. Item 12 is in row 3, so it
            // must have the top of item 3 and lie to its right by the distance between items 9 and
            // 0.
            const int row = i % 9;
            EXPECT_EQ(boxes[i].left, boxes[row].left + (i >= 9 ? boxes[9].left - boxes[0].left : 0))
                << "item " << i;
            EXPECT_EQ(boxes[i].top, boxes[row].top) << "item " << i << " not in row " << row;
            // Row 0 is left out because item 9 starts a new column and does not lie below item 8.
            if (row > 0) {
                EXPECT_GT(boxes[i].top, boxes[i - 1].bottom) << "item " << i;
            }
        }
        EXPECT_GT(boxes[9].left, boxes[0].right) << "the right column lies right of the left";
    });
    const auto run = run_magazine(host, dir);
    // A check whose shot never comes is never run and reports nothing, so the count proves that
    // all three ran.
    EXPECT_EQ(host.shots_taken.size(), 3u);
    EXPECT_EQ(run.exit_code, 3) << "the script ran out in the menu";
}

TEST(MenuRun, TheMouseWalksTheHighlightOverEveryItemAndBack) {
    IssueDir dir;
    std::string script = start_to_menu();
    // Right to the vote item, right again against the edge, left back to the first item.
    script += "mouse 3 0\nframes 2\nshot right\nmouse 3 0\nframes 2\nshot right_edge\n";
    // One step left brings the highlight back to item 0, where the walk down starts.
    script += "mouse -3 0\nframes 2\nshot left\n";
    // Down through both columns, then up to the first item again.
    for (int i = 1; i < MENU_ITEMS; ++i)
        script += menu_move(i - 1, i) + "shot down" + std::to_string(i) + "\n";
    // The highlight is already on the last item here. The walk up then starts with a single step,
    // so up16 also requires that this extra push leaves nothing to be undone.
    script += "mouse 0 2\nframes 2\nshot bottom_edge\n";
    for (int i = MENU_ITEMS - 2; i >= 0; --i)
        script += menu_move(i + 1, i) + "shot up" + std::to_string(i) + "\n";
    ProbeHost host(script, dir.path());
    host.at("right", [](platform::Pc& pc) { expect_menu_with(pc, 9); });
    host.at("right_edge", [](platform::Pc& pc) { expect_menu_with(pc, 9); });
    host.at("left", [](platform::Pc& pc) { expect_menu_with(pc, 0); });
    // Each check takes i by value, because it runs inside run_magazine, after the loop has ended.
    for (int i = 1; i < MENU_ITEMS; ++i)
        host.at("down" + std::to_string(i), [i](platform::Pc& pc) { expect_menu_with(pc, i); });
    host.at("bottom_edge", [](platform::Pc& pc) { expect_menu_with(pc, EXIT_ITEM); });
    for (int i = MENU_ITEMS - 2; i >= 0; --i)
        host.at("up" + std::to_string(i), [i](platform::Pc& pc) { expect_menu_with(pc, i); });
    run_magazine(host, dir);
    // Three shots for the sideways moves, 17 down, 17 up and one at the bottom edge make 38.
    EXPECT_EQ(host.shots_taken.size(), 3u + 2 * (MENU_ITEMS - 1) + 1);
}

}  // namespace
}  // namespace whole
