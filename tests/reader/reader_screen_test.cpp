#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "display/palettes.h"
#include "reader/article_directory.h"
#include "reader/reader.h"
#include "reader_fixture.h"

namespace {

using reader_test::Flat;
using Rgb = reader::Rgb;

// Frames of the reader: the entry (one retrace, the fade to black, the fade to the reader's
// palette, the first page's fade in) comes before the first poll's retrace; from the poll that sees
// a click to the next poll a page turn takes a fade out, a fade in and the poll's own retrace.
constexpr uint64_t FIRST_POLL = 1 + 3 * 64 + 1;
constexpr uint64_t TURN = 2 * 64 + 1;

constexpr Rgb LIT = {18, 28, 42}, UNLIT = {6, 17, 27}, BEYOND = {0, 0, 20};
constexpr Rgb IDLE = {20, 28, 28}, FLASH = {38, 63, 51}, HIGHLIGHT = {0, 30, 47}, DARK = {0, 0, 0};

// Article 0 (7 pages): every cell of page p holds letter 'a' + p in colour 1 + p.
std::vector<uint8_t> article_file() {
    const reader::ArticleEntry& entry = reader::ARTICLE_DIRECTORY[0];
    std::vector<uint8_t> chars(reader::PLANE_BYTES), colours(reader::PLANE_BYTES);
    for (uint32_t i = 0; i < reader::PLANE_BYTES; ++i) {
        chars[i] = static_cast<uint8_t>('a' + i / reader::PAGE_CELLS % 26);
        colours[i] = static_cast<uint8_t>(1 + i / reader::PAGE_CELLS % 15);
    }
    std::vector<uint8_t> file(reader::ARTICLE_FILE_BYTES, 0);
    const auto packed_chars = reader_test::pack(chars), packed_colours = reader_test::pack(colours);
    std::copy(packed_chars.begin(), packed_chars.end(), file.begin() + entry.file_offset);
    std::copy(packed_colours.begin(), packed_colours.end(),
              file.begin() + entry.file_offset + entry.packed_char_bytes);
    return file;
}

uint8_t bar_byte(uint32_t i) { return static_cast<uint8_t>(i * 7 + i / 640); }

// The reader entered from the menu for article 0, with the reader bar in the screen cache, the
// mouse range of the start-up, and actions at chosen frames counted from the entry.
struct ReaderRun {
    ReaderRun() {
        rpc.test_pc.dir.write("kor001.dat", article_file());
        platform::Pc& pc = rpc.pc();
        pc.mouse_reset();
        pc.mouse_set_range(0, 0, 400);
        const auto handle = pc.ems_allocate(display::CACHE_PAGES);
        rpc.cache.handle = *handle;
        for (uint16_t page = 20; page < 24; ++page) {
            pc.ems_map_page(1, page, *handle);
            for (uint32_t i = 0; i < platform::EMS_PAGE_BYTES; ++i) {
                pc.ems_physical_page(1)[i] = bar_byte(16384 * (page - 20) + i);
            }
        }
        pc.ems_map_page(1, 0, *handle);
        rpc.test_pc.host.on_retrace = [this](platform::Pc& p) {
            ++frame;
            auto it = actions.find(frame);
            if (it != actions.end()) {
                for (auto& action : it->second) action(p);
            }
        };
    }

    void at(uint64_t f, std::function<void(platform::Pc&)> action) {
        actions[f].push_back(std::move(action));
    }
    void move(uint64_t f, int dx, int dy = 0) {
        at(f, [=](platform::Pc& p) { p.mouse_motion(dx, dy); });
    }
    void buttons(uint64_t f, uint16_t b) {
        at(f, [=](platform::Pc& p) { p.mouse_buttons(b); });
    }
    void click(uint64_t f) {
        buttons(f, 1);
        buttons(f + 1, 0);
    }
    void escape(uint64_t f) {
        at(f, [](platform::Pc& p) { p.key_event(1); });
    }
    // The DAC, the screen and the mouse as the poll of frame f finds them.
    void snapshot(uint64_t f) {
        at(f, [this, f](platform::Pc& p) {
            dacs[f] = p.dac();
            const uint8_t* v = p.video_memory();
            screens[f] = Flat(v, v + display::VIDEO_BYTES);
            mice[f] = p.mouse_get_state();
        });
    }
    Rgb dac(uint64_t f, int entry) {
        const auto& d = dacs.at(f);
        return {d[3 * entry], d[3 * entry + 1], d[3 * entry + 2]};
    }
    void run() {
        frame = 0;
        reader::run_reader(rpc.pc(), rpc.display(), rpc.data(), rpc.cache, 0);
    }
    // The page's text as it should stand on lines 0..399.
    Flat page_image(uint16_t p) {
        Flat flat = reader_test::sentinel_image();
        reader_test::draw_page_flat(flat, rpc.data(), p);
        return Flat(flat.begin(), flat.begin() + 256000);
    }
    bool shows_page(uint64_t f, uint16_t p) {
        const Flat& s = screens.at(f);
        return Flat(s.begin(), s.begin() + 256000) == page_image(p);
    }
    void expect_markers(uint64_t f, int lit, const char* when) {
        SCOPED_TRACE(when);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(dac(f, 32 + i), i < lit ? LIT : i < 7 ? UNLIT : BEYOND) << "marker " << i;
        }
    }
    void expect_highlight(uint64_t f, int selected) {
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(dac(f, 253 + b), b == selected ? HIGHLIGHT : DARK) << b;
    }

    reader_test::ReaderPc rpc;
    uint64_t frame = 0;
    std::map<uint64_t, std::vector<std::function<void(platform::Pc&)>>> actions;
    std::map<uint64_t, std::array<uint8_t, 768>> dacs;
    std::map<uint64_t, Flat> screens;
    std::map<uint64_t, platform::MouseState> mice;
};

TEST(RunReader, EntryBuildsTheScreenAndEscLeaves) {
    ReaderRun r;
    r.rpc.fill_video();
    r.snapshot(FIRST_POLL);
    r.escape(FIRST_POLL);
    r.run();
    EXPECT_EQ(r.frame, FIRST_POLL + 64);

    // Page 0 on lines 0..399, line 400 cleared, the bar from line 401 on (65536 bytes, past the
    // visible end), video memory past the clear and the bar untouched.
    const Flat& screen = r.screens.at(FIRST_POLL);
    EXPECT_TRUE(r.shows_page(FIRST_POLL, 0));
    EXPECT_TRUE(std::all_of(screen.begin() + 256000, screen.begin() + 256640,
                            [](uint8_t b) { return b == 0; }));
    for (uint32_t i = 0; i < 65536; ++i) ASSERT_EQ(screen[256640 + i], bar_byte(i)) << i;
    EXPECT_EQ(screen[256640 + 65536], reader_test::SENTINEL);
    EXPECT_EQ(r.rpc.cache.page, 24);

    r.expect_markers(FIRST_POLL, 1, "on entry");
    EXPECT_EQ(r.dac(FIRST_POLL, 250), IDLE);
    EXPECT_EQ(r.dac(FIRST_POLL, 251), IDLE);
    EXPECT_EQ(r.dac(FIRST_POLL, 252), IDLE);
    r.expect_highlight(FIRST_POLL, 0);
    for (int e : {0, 15, 29, 30, 64, 100, 249}) {
        const auto& palette = display::READER_PALETTE;
        EXPECT_EQ(r.dac(FIRST_POLL, e),
                  (Rgb{palette[3 * e], palette[3 * e + 1], palette[3 * e + 2]}))
            << e;
    }
    EXPECT_EQ(r.mice.at(FIRST_POLL).x, 0);
    EXPECT_EQ(r.mice.at(FIRST_POLL).y, reader::READER_MOUSE_Y);

    // Leaving faded everything to black.
    const auto& dac = r.rpc.pc().dac();
    EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](uint8_t b) { return b == 0; }));
}

// Between the fade to black and the fade to the reader's palette the window is moved only by the
// clear (windows 0..3) and by the one crossing of the bar's run, from window 3 to window 4.
TEST(RunReader, ClearAndBarCopyMoveTheWindowOnlyWhereTheyMust) {
    ReaderRun r;
    uint32_t before = 0, after = 0;
    r.at(1 + 64, [&](platform::Pc&) { before = r.rpc.display().window_moves; });
    r.at(1 + 64 + 1, [&](platform::Pc&) { after = r.rpc.display().window_moves; });
    r.escape(FIRST_POLL);
    r.run();
    EXPECT_EQ(4u + 2u, after - before);
}

TEST(RunReader, NextPageClicksLightTheMarkers) {
    ReaderRun r;
    const uint64_t p1 = FIRST_POLL;
    r.move(p1, 25);  // highlight to "next"
    r.snapshot(p1 + 1);
    r.click(p1 + 1);
    r.snapshot(p1 + 2);  // fading out, the button flashing
    r.snapshot(p1 + 1 + TURN);
    r.click(p1 + 1 + TURN);
    r.click(p1 + 1 + 2 * TURN);
    const uint64_t done = p1 + 1 + 3 * TURN;
    r.snapshot(done);
    r.escape(done);
    r.run();

    r.expect_highlight(p1 + 1, 1);
    EXPECT_EQ(r.dac(p1 + 2, 251), FLASH);
    EXPECT_EQ(r.dac(p1 + 2, 250), IDLE);
    r.expect_markers(p1 + 2, 1, "while the first page fades out");
    r.expect_highlight(p1 + 2, 1);
    r.expect_markers(p1 + 1 + TURN, 2, "after one turn");
    EXPECT_EQ(r.dac(p1 + 1 + TURN, 251), IDLE);
    EXPECT_TRUE(r.shows_page(p1 + 1 + TURN, 1));
    r.expect_markers(done, 4, "after three turns");
    EXPECT_TRUE(r.shows_page(done, 3));
    EXPECT_EQ(r.rpc.data().state.current_page, 3);
    EXPECT_EQ(r.mice.at(done).x, 25);
}

TEST(RunReader, HeldButtonTurnsToTheLastPageAndStops) {
    ReaderRun r;
    r.move(FIRST_POLL, 1);
    r.buttons(FIRST_POLL + 1, 1);
    const uint64_t last = FIRST_POLL + 1 + 6 * TURN;  // six turns reach page 6
    r.snapshot(last + 5);
    r.escape(last + 5);
    r.run();
    EXPECT_EQ(r.frame, last + 5 + 64);
    r.expect_markers(last + 5, 7, "at the last page");
    EXPECT_EQ(r.dac(last + 5, 251), IDLE);
    EXPECT_TRUE(r.shows_page(last + 5, 6));
}

TEST(RunReader, PreviousPageRefusedTurnsAndTheHighlightSteps) {
    ReaderRun r;
    uint64_t f = FIRST_POLL;
    // "previous" at page 0: refused; the mouse is placed again at (saved x, 50).
    r.move(f, 0, 40);
    r.buttons(f, 1);
    r.snapshot(f + 1);
    r.buttons(f + 1, 0);
    r.move(f + 2, 10);
    r.click(f + 3);  // next: page 1
    f += 3 + TURN;
    r.snapshot(f);
    r.move(f, -5);
    r.click(f + 1);  // previous: page 0
    r.snapshot(f + 2);
    f += 1 + TURN;
    r.snapshot(f);
    r.move(f, -5);      // x 0: highlight stays at "previous"
    r.move(f + 1, -5);  // no change of x at the range's end: nothing happens
    r.snapshot(f + 2);
    r.move(f + 2, 10);
    r.move(f + 3, 10);
    r.move(f + 4, 10);  // highlight stops at "leave"
    r.snapshot(f + 5);
    r.buttons(f + 5, 2);  // the right button does nothing
    r.buttons(f + 6, 3);  // nor both together
    r.snapshot(f + 7);
    r.buttons(f + 7, 1);  // leave
    r.run();
    EXPECT_EQ(r.frame, f + 7 + 64);

    EXPECT_EQ(r.mice.at(FIRST_POLL + 1).y, reader::READER_MOUSE_Y);
    EXPECT_EQ(r.dac(FIRST_POLL + 1, 250), IDLE);
    r.expect_markers(FIRST_POLL + 1, 1, "after the refused turn");
    EXPECT_TRUE(r.shows_page(FIRST_POLL + 3 + TURN, 1));
    r.expect_highlight(FIRST_POLL + 3 + TURN, 1);
    EXPECT_EQ(r.dac(FIRST_POLL + 5 + TURN, 250), FLASH);
    const uint64_t back = FIRST_POLL + 4 + 2 * TURN;
    r.expect_markers(back, 1, "after turning back");
    EXPECT_TRUE(r.shows_page(back, 0));
    r.expect_highlight(back + 2, 0);
    r.expect_highlight(back + 5, 2);
    r.expect_highlight(back + 7, 2);
    EXPECT_TRUE(r.shows_page(back + 7, 0));
    EXPECT_EQ(r.rpc.data().state.saved_mouse_x, 30);
}

// Without the article file the pages are blank, and paging and leaving work as ever.
TEST(RunReader, MissingArticleFileShowsBlankPages) {
    ReaderRun r;
    std::filesystem::remove(r.rpc.test_pc.dir.path() / "kor001.dat");
    r.move(FIRST_POLL, 10);
    r.click(FIRST_POLL + 1);
    const uint64_t turned = FIRST_POLL + 1 + TURN;
    r.snapshot(turned);
    r.escape(turned);
    r.run();
    const Flat& screen = r.screens.at(turned);
    EXPECT_TRUE(
        std::all_of(screen.begin(), screen.begin() + 256640, [](uint8_t b) { return b == 0; }));
    r.expect_markers(turned, 2, "after a turn");
}

TEST(RunReader, LaterVisitsKeepTheMouseXAndStartAtButtonZero) {
    ReaderRun r;
    r.move(FIRST_POLL, 30);
    r.move(FIRST_POLL + 1, 30);
    r.snapshot(FIRST_POLL + 2);
    r.escape(FIRST_POLL + 2);  // Esc with "leave" highlighted
    r.run();
    r.expect_highlight(FIRST_POLL + 2, 2);

    r.actions.clear();
    r.snapshot(FIRST_POLL);
    r.at(FIRST_POLL, [](platform::Pc& p) { p.key_event(0x81); });
    r.escape(FIRST_POLL + 3);
    r.run();
    EXPECT_EQ(r.frame, FIRST_POLL + 3 + 64);
    EXPECT_EQ(r.mice.at(FIRST_POLL).x, 60);
    EXPECT_EQ(r.mice.at(FIRST_POLL).y, reader::READER_MOUSE_Y);
    r.expect_highlight(FIRST_POLL, 0);
    EXPECT_EQ(r.rpc.data().state.current_page, 0);
}

}  // namespace
