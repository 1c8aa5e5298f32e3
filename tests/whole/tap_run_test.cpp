// Taps alone, as on a touch screen or with a mouse that is not captured: the intro goes on, a
// tapped menu item is reached by the highlight the way the mouse moves it and then opens, the
// reader's buttons are pressed as the lit button is, the vote form's cursor goes to the tapped
// cell, and the exit item ends the magazine. A tap beside every target does nothing.
#include <gtest/gtest.h>

#include "reader/article_directory.h"
#include "tests/whole/whole_run.h"

namespace whole {
namespace {

// The middle of menu item i and of reader button b, in the 640x480 picture.
std::string tap_item(int i) {
    const int x = (i < 9 ? 16 : 328) + 148, y = 150 + 36 * (i % 9) + 16;
    return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
std::string tap_button(int b) {
    const int left[3] = {64, 245, 426};
    return "tap " + std::to_string(left[b] + 75) + " 450\n";
}
// The cell at row r and column c of the 80x50 text screen, shown 4:3 in the 640x480 picture.
std::string tap_cell(int r, int c) {
    return "tap " + std::to_string(8 * c + 4) + " " + std::to_string((8 * r + 4) * 480 / 400) +
           "\n";
}

// The characters of count cells of a text row from a column on.
std::string cells(const platform::Pc& pc, int row, int column, int count) {
    std::string out;
    for (int c = column; c < column + count; ++c)
        out += static_cast<char>(pc.text_memory()[(row * 80 + c) * 2]);
    return out;
}

// The menu items lit one after another, each once for as long as it stays lit.
class HighlightProbe : public ProbeHost {
public:
    using ProbeHost::ProbeHost;
    void retrace(platform::Pc& pc) override {
        int lit = -1, count = 0;
        for (int i = 0; i < MENU_ITEMS; ++i)
            if (dac(pc, 32 + i) == HIGHLIGHT_RGB) lit = i, ++count;
        if (pc.video_mode() == platform::VideoMode::vesa101 && count == 1 &&
            (path.empty() || path.back() != lit))
            path.push_back(lit);
        ProbeHost::retrace(pc);
    }
    std::vector<int> path;
};

TEST(TapRun, TapsAloneReachEveryScreenTheWayTheProgramsOwnInputDoes) {
    IssueDir dir;
    const std::string script =
        "frames 10\ntap 320 240\nframes 130\nshot menu\n"
        // beside every item: nothing
        "tap 4 4\nframes 10\nshot still_menu\n" +
        tap_item(12) + "frames 230\nshot reader\n" + tap_button(1) + "frames 150\nshot next\n" +
        tap_button(1) + "frames 150\n" + tap_button(0) + "frames 150\nshot back\n" + tap_button(2) +
        "frames 150\nshot left\n" + tap_item(9) + "frames 100\nshot form\n" + tap_cell(21, 24) +
        "type Hi\nframes 2\nshot typed\n" + tap_cell(40, 78) + "type Z\nframes 2\nshot corner\n" +
        tap_cell(2, 30) +
        "type Q\nframes 2\nshot beside\n"
        "key esc\nframes 2\nkey esc\nframes 200\nshot menu_again\n" +
        tap_item(17) + "frames 300\n";
    HighlightProbe host(script, dir.path());
    host.at("menu", [](platform::Pc& pc) { expect_menu_with(pc, 0); });
    host.at("still_menu", [](platform::Pc& pc) { expect_menu_with(pc, 0); });
    host.at("reader", [&](platform::Pc& pc) {
        // One column across, then down the rows, as the mouse's x is taken before its y.
        EXPECT_EQ(host.path, (std::vector<int>{0, 9, 10, 11, 12}));
        EXPECT_EQ(pc.shown_link(), (platform::PageLink{13, 1}));
    });
    host.at("next", [](platform::Pc& pc) {
        EXPECT_EQ(pc.shown_link(), (platform::PageLink{13, 2}));
        EXPECT_EQ(dac(pc, 254), (Rgb{0, 30, 47})) << "the next button is lit";
    });
    host.at("back", [](platform::Pc& pc) {
        EXPECT_EQ(pc.shown_link(), (platform::PageLink{13, 2}));
        EXPECT_EQ(dac(pc, 253), (Rgb{0, 30, 47})) << "the previous button is lit";
    });
    host.at("left", [](platform::Pc& pc) {
        expect_menu_with(pc, 12);
        EXPECT_EQ(pc.shown_link(), std::nullopt);
    });
    host.at("typed", [](platform::Pc& pc) {
        ASSERT_EQ(pc.video_mode(), platform::VideoMode::text);
        EXPECT_EQ(cells(pc, 21, 24, 2), "Hi");
        EXPECT_EQ(pc.cursor_row(), 21);
        EXPECT_EQ(pc.cursor_column(), 26);
    });
    host.at("corner", [](platform::Pc& pc) {  // the last cell of the last box
        EXPECT_EQ(cells(pc, 40, 78, 1), "Z");
        EXPECT_EQ(cells(pc, 21, 24, 2), "Hi");
    });
    host.at("beside", [](platform::Pc& pc) {  // no box there: the cursor stays, Q goes at it
        EXPECT_EQ(cells(pc, 2, 30, 1), " ");
        EXPECT_EQ(cells(pc, 40, 78, 1), "Q");
    });
    host.at("menu_again", [](platform::Pc& pc) { expect_menu_with(pc, 9); });
    const auto run = run_magazine(host, dir);
    EXPECT_EQ(run.exit_code, 0) << "the exit item ends the magazine";
    EXPECT_EQ(host.shots_taken.size(), 11u);
}

}  // namespace
}  // namespace whole
