/*
 * Runs the shell's menu on a test PC, counting time in screen retraces: mouse and key events are
 * queued for chosen menu passes, and the menu then runs until it hands over to another screen or a
 * retrace limit stops it. The result is read from the returned screen, the menu's state, the DAC
 * and video or text memory. Other cases check how the data file is laid out in expanded memory,
 * what happens when it is missing or short, and how the program ends. Because actions are keyed by
 * absolute retrace number, a change in the length of the menu's entry or of a pass shifts these
 * tests' timing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "shell/intro_screen.h"
#include "shell/shell.h"
#include "tests/support/test_pc.h"

namespace {

constexpr int MENU_START = 50 + 64;  // retraces of enter_menu and the fade-in before the first pass

// A menu on a test PC, with a cache filled from a kor005.dat whose byte i is i * 7 mod 251.
struct MenuFixture {
    // The data file has to be written before fill_screen_cache reads it. The retrace hook captures
    // this, so a fixture must stay where it was constructed and not be copied or moved.
    MenuFixture() : t(platform::parse_machine_profile("gus=0")) {
        std::vector<uint8_t> screens(372736);
        // The pattern repeats every 251 bytes, which divides neither a 640-byte line nor a
        // 16384-byte page, so data copied one line or one page off gives different bytes.
        for (size_t i = 0; i < screens.size(); ++i) screens[i] = static_cast<uint8_t>(i * 7 % 251);
        t.dir.write("kor005.dat", screens);
        mag = std::make_unique<shell::Magazine>(*t.pc);
        t.pc->resize_program_memory(music::PROGRAM_PARAGRAPHS);
        t.pc->mouse_reset();
        t.pc->mouse_set_range(0, 0, 400);
        t.pc->mouse_set_range(1, 0, 400);
        shell::fill_screen_cache(*mag);
        t.host.on_retrace = [this](platform::Pc& pc) {
            auto it = actions.find(t.host.retraces);
            if (it != actions.end()) it->second(pc);
        };
    }
    // Runs the menu from its full entry until it hands over, or until frames retraces pass.
    std::optional<shell::Screen> run(uint64_t frames, bool full_entry = true) {
        // The limit is relative to the retraces already counted, so a second run on the same
        // fixture gets its own allowance. It also stays set afterwards: code that waits for
        // retraces outside run needs it raised first.
        t.host.frame_limit = t.host.retraces + frames;
        try {
            return full_entry ? shell::enter_menu(*mag) : shell::show_menu(*mag);
        } catch (const platform::HostStop&) {
            // An empty result means the menu was still running when the limit came, so
            // EXPECT_FALSE on run says that no screen was opened.
            return std::nullopt;
        }
    }
    // An action at the retrace before pass n (0-based) of the first run reads the mouse.
    void at_pass(int n, std::function<void(platform::Pc&)> f) {
        // A pass takes two retraces, so pass 0 gets its action at retrace 115 and pass 1 at 117.
        // There is one action per retrace: a second call for the same n replaces the first.
        actions[MENU_START + 2 * n + 1] = std::move(f);
    }
    std::array<uint8_t, 3> dac(int i) const {
        return {t.pc->dac()[3 * i], t.pc->dac()[3 * i + 1], t.pc->dac()[3 * i + 2]};
    }
    test_support::TestPc t;
    std::unique_ptr<shell::Magazine> mag;
    // Keyed by the host's total retrace count, which does not start again with a later run.
    std::map<uint64_t, std::function<void(platform::Pc&)>> actions;
};

constexpr std::array<uint8_t, 3> LIT = {40, 34, 54}, DARK = {0, 0, 0};

}  // namespace

TEST(ScreenCache, PagePlan) {
    MenuFixture f;
    platform::Pc& pc = *f.t.pc;
    auto file_byte = [](uint32_t i) { return static_cast<uint8_t>(i * 7 % 251); };
    // Page 18 starts at file offset 18 * 16384 = 294912, so the pages up to here follow the file
    // from its start.
    pc.ems_map_page(0, 18, f.mag->cache.handle);
    EXPECT_EQ(file_byte(294912), pc.ems_physical_page(0)[0]);
    EXPECT_EQ(file_byte(311295), pc.ems_physical_page(0)[16383]);
    // Page 20 starts again at 307200 = 640 * 480, just past one full picture. File bytes 307200 to
    // 311295 therefore stand in both page 18 and page 20, and the four pages 20 to 23 hold the
    // file's last 65536 bytes.
    pc.ems_map_page(0, 20, f.mag->cache.handle);
    EXPECT_EQ(file_byte(307200), pc.ems_physical_page(0)[0]);
    pc.ems_map_page(0, 23, f.mag->cache.handle);
    EXPECT_EQ(file_byte(372735), pc.ems_physical_page(0)[16383]);
    EXPECT_EQ(24, f.mag->cache.page);
}

TEST(ScreenCache, MenuCopyShowsTheMenuPictureOnEveryCall) {
    MenuFixture f;
    platform::Pc& pc = *f.t.pc;
    pc.vbe_set_mode(0x101);
    for (int call = 0; call < 2; ++call) {
        display::copy_menu_screen(f.mag->display, f.mag->cache);
        const uint8_t* video = pc.video_memory();
        // These are the 640 bytes of the last line, 479 * 640 = 306560 onwards; a copy that stops
        // early or runs out of step shows here.
        for (uint32_t i = 306560; i < 307200; ++i)
            ASSERT_EQ(static_cast<uint8_t>(i * 7 % 251), video[i]);
        EXPECT_EQ(0, video[0]);
        // The first call finds the page counter at 24 and the second finds it at 20, yet both must
        // end at 20: the copy may not depend on where the counter was left.
        EXPECT_EQ(20, f.mag->cache.page);
        std::fill(pc.window(), pc.window() + 100, 0xEE);  // something another screen drew
    }
}

// The stop gives the expanded memory back first: a DOS program's pages outlive it otherwise.
TEST(ScreenCache, MissingOrShortFileStopsStartUp) {
    // Size 0 stands for no file at all, since nothing is written then; 372735 is one byte less
    // than the full 372736.
    for (size_t size : {size_t{0}, size_t{372735}}) {
        test_support::TestPc t;
        if (size) t.dir.write("kor005.dat", std::vector<uint8_t>(size));
        shell::Magazine mag(*t.pc);
        const uint16_t free_pages = t.pc->ems_free_pages();
        EXPECT_THROW(
            {
                try {
                    // The inner try checks the exit code and throws again, because EXPECT_THROW
                    // checks only the type of the exception.
                    shell::fill_screen_cache(mag);
                } catch (const platform::ProgramExit& e) {
                    EXPECT_EQ(0, e.code);
                    throw;
                }
            },
            platform::ProgramExit);
        EXPECT_EQ(free_pages, t.pc->ems_free_pages()) << size;
    }
}

TEST(Menu, FirstEntryLightsItemZeroAndPlacesTheMouseAtTheOrigin) {
    MenuFixture f;
    EXPECT_FALSE(f.run(MENU_START + 4));
    EXPECT_EQ(LIT, f.dac(32));
    EXPECT_EQ(32, f.mag->menu.highlight_colour);
    auto m = f.t.pc->mouse_get_state();
    EXPECT_EQ(0, m.x);
    EXPECT_EQ(0, m.y);
    EXPECT_EQ(0, f.mag->display.work[3 * 32]);  // the highlight is in the DAC only
}

// Items are numbered down the left column (0 to 8, colours 32 to 40) and on down the right (9 to
// 17, colours 41 to 49). Sideways is a step of 9 and vertical a step of 1, which is why down from
// 8 reaches 9. In the case of the refused move, x goes from 200 to 195 and back to 200; had 195
// not been saved, the return would look like no movement and the highlight would stay at 32.
TEST(Menu, MovesOneItemPerMovementWithinTheWholeRange) {
    struct Case {
        const char* name;
        uint8_t start;
        std::vector<std::pair<int, int>> moves;  // one per pass
        uint8_t end;
    } cases[] = {
        {"right from 0 lights the vote item", 32, {{5, 0}}, 41},
        {"right twice stops at the right column", 32, {{5, 0}, {5, 0}}, 41},
        {"right then left", 32, {{5, 0}, {-3, 0}}, 32},
        {"down from 8 lights 9", 40, {{0, 2}}, 41},
        {"up from 9 lights 8", 41, {{2, 0}, {0, -2}}, 40},
        {"down from 17 is refused", 49, {{0, 2}}, 49},
        {"up and left from 0 are refused", 32, {{0, -2}, {-2, 0}}, 32},
        {"a refused move still takes the coordinate", 32, {{-5, 0}, {5, 0}}, 41},
        {"any distance is one item", 32, {{0, 400}}, 33},
    };
    for (const Case& c : cases) {
        MenuFixture f;
        f.mag->menu.highlight_colour = c.start;
        // The colour and the index describe the same item and must be set together, 32 apart.
        f.mag->menu.item_index = static_cast<uint16_t>(c.start - 32);
        // The refusal cases need the mouse away from the range's edge.
        f.mag->menu.saved_mouse_x = 200;
        f.mag->menu.saved_mouse_y = 200;
        for (size_t i = 0; i < c.moves.size(); ++i) {
            auto [dx, dy] = c.moves[i];
            // Vertical motion counts half in the mouse's y, so dy is doubled to make the table's
            // numbers coordinates. The 400 of the last case runs into the range's end at y 400 and
            // still moves one item.
            f.at_pass(static_cast<int>(i),
                      [dx, dy](platform::Pc& pc) { pc.mouse_motion(dx, dy * 2); });
        }
        EXPECT_FALSE(f.run(MENU_START + 2 * c.moves.size() + 4)) << c.name;
        EXPECT_EQ(c.end, f.mag->menu.highlight_colour) << c.name;
        EXPECT_EQ(c.end - 32, f.mag->menu.item_index) << c.name;
        EXPECT_EQ(LIT, f.dac(c.end)) << c.name;
        // A refused move ends on the item it started from, which must stay lit, so the check for a
        // dark entry applies only when the highlight has moved.
        if (c.end != c.start) {
            EXPECT_EQ(DARK, f.dac(c.start)) << c.name;
        }
    }
}

TEST(Menu, DiagonalMovementTakesOneAxisPerPass) {
    MenuFixture f;
    uint8_t after_first_pass = 0;
    // The motion arrives in one piece, but the first pass uses up only the change in x. The change
    // in y is still pending on pass 1, which goes from 41 to 42 with no new motion.
    f.at_pass(0, [](platform::Pc& pc) { pc.mouse_motion(4, 4); });
    f.at_pass(1, [&](platform::Pc&) { after_first_pass = f.mag->menu.highlight_colour; });
    EXPECT_FALSE(f.run(MENU_START + 4));
    EXPECT_EQ(41, after_first_pass);              // the column first
    EXPECT_EQ(42, f.mag->menu.highlight_colour);  // then the row
}

TEST(Menu, ClickOpensOnlyWithTheLeftButtonAloneAndNoMovement) {
    {
        MenuFixture f;
        f.at_pass(0, [](platform::Pc& pc) { pc.mouse_buttons(3); });
        EXPECT_FALSE(f.run(MENU_START + 8));
    }
    {
        MenuFixture f;
        f.at_pass(0, [](platform::Pc& pc) {
            pc.mouse_buttons(1);
            pc.mouse_motion(0, 2);
        });
        // The button is released before pass 1 reads the mouse; still held and with no movement
        // left, it would open item 1 there.
        f.at_pass(1, [](platform::Pc& pc) { pc.mouse_buttons(0); });
        EXPECT_FALSE(f.run(MENU_START + 8));
        EXPECT_EQ(33, f.mag->menu.highlight_colour);
    }
    // Colour minus 32 is the item: 41 is item 9, 48 is item 16 and 49 is item 17, the last one.
    const std::pair<uint8_t, shell::Screen> dispatch[] = {{32, shell::Screen::reader},
                                                          {41, shell::Screen::vote_editor},
                                                          {49, shell::Screen::shut_down},
                                                          {48, shell::Screen::reader}};
    for (auto [colour, screen] : dispatch) {
        MenuFixture f;
        f.mag->menu.highlight_colour = colour;
        f.mag->menu.item_index = static_cast<uint16_t>(colour - 32);
        f.at_pass(0, [](platform::Pc& pc) { pc.mouse_buttons(1); });
        EXPECT_EQ(screen, f.run(MENU_START + 8)) << int(colour);
    }
}

TEST(Menu, EscEndsAndKeysStayInTheBiosBuffer) {
    MenuFixture f;
    f.at_pass(0, [](platform::Pc& pc) { test_support::tap_key(pc, 0x1E); });
    f.at_pass(1, [](platform::Pc& pc) { pc.key_event(0x01); });
    EXPECT_EQ(shell::Screen::shut_down, f.run(MENU_START + 8));
    // One entry is from the tapped key and one from Esc: the menu acts on Esc without taking
    // either out of the buffer.
    EXPECT_EQ(2u, f.t.pc->key_buffer_size());
}

TEST(Menu, ComingBackKeepsTheItemAndPutsTheMouseBack) {
    MenuFixture f;
    f.at_pass(0, [](platform::Pc& pc) { pc.mouse_motion(0, 10); });
    f.at_pass(1, [](platform::Pc& pc) { pc.mouse_buttons(1); });
    ASSERT_EQ(shell::Screen::reader, f.run(MENU_START + 8));
    // With the button still down, the menu would open the item again as soon as it came back.
    f.t.pc->mouse_buttons(0);
    f.t.pc->mouse_motion(100, 100);  // the reader moved the mouse elsewhere
    // The limit left by the first run would stop the fade to black, and outside run nothing
    // catches that stop.
    f.t.host.frame_limit = 1000000;
    f.mag->display.fade_to_black();
    f.actions.clear();
    EXPECT_FALSE(f.run(64 + 6, false));
    EXPECT_EQ(33, f.mag->menu.highlight_colour);
    EXPECT_EQ(LIT, f.dac(33));
    auto m = f.t.pc->mouse_get_state();
    EXPECT_EQ(0, m.x);
    EXPECT_EQ(5, m.y);
}

TEST(ShutDown, EscAndTheExitItemShowTheSameEndScreen) {
    for (bool short_file : {false, true}) {
        // The end screen is the 8000 bytes from offset 101268, 80 * 50 cells of character and
        // attribute. The short file ends exactly where it would begin, and the intro screen is
        // then expected instead.
        std::vector<uint8_t> article_file(short_file ? 101268 : 177349);
        for (size_t i = 101268; i < article_file.size() && i < 109268; i += 2) {
            article_file[i] = 'E';
            article_file[i + 1] = 0x1E;
        }
        for (int way = 0; way < 2; ++way) {
            MenuFixture f;
            f.t.dir.write("kor001.dat", article_file);
            if (way == 0) {
                f.at_pass(0, [](platform::Pc& pc) { pc.key_event(0x01); });
            } else {
                f.mag->menu.highlight_colour = 49;
                f.at_pass(0, [](platform::Pc& pc) { pc.mouse_buttons(1); });
            }
            auto next = f.run(MENU_START + 8);
            ASSERT_EQ(shell::Screen::shut_down, next);
            f.t.host.frame_limit = 1000000;
            try {
                shell::shut_down(*f.mag);
                // Reached only if shut_down returns; it has to end by throwing ProgramExit.
                FAIL();
            } catch (const platform::ProgramExit& e) {
                EXPECT_EQ(0, e.code);
            }
            platform::Pc& pc = *f.t.pc;
            EXPECT_EQ(50, pc.text_rows());
            EXPECT_TRUE(pc.cursor_visible());
            EXPECT_EQ(43, pc.cursor_row());
            EXPECT_EQ(0, pc.cursor_column());
            const uint8_t* expected =
                short_file ? shell::intro_text_screen().data() : article_file.data() + 101268;
            EXPECT_EQ(0, std::memcmp(expected, pc.text_memory(), 8000)) << short_file;
        }
    }
}

namespace {
// Counts chip resets (register 4Ch set to 0): each song switch starts with one in init_card.
struct ResetCounter : platform::PortDevice {
    // The register number last written to port 0x343; it stays in force for the data writes that
    // follow.
    uint8_t selected = 0;
    int resets = 0;
    uint8_t in8(uint16_t) override { return 0; }
    void out8(uint16_t port, uint8_t value) override {
        if (port == 0x343) selected = value;
        if (port == 0x345 && selected == 0x4C && value == 0) ++resets;
    }
    uint16_t in16(uint16_t) override { return 0; }
    void out16(uint16_t port, uint16_t value) override {
        // A word written to 0x344 puts its high byte on 0x345, so a reset sent as a 16-bit write
        // is counted too.
        if (port == 0x344) out8(0x345, static_cast<uint8_t>(value >> 8));
    }
};
}  // namespace

TEST(Menu, HoldingASongKeySwitchesOnEveryPassAndOnlyWithACard) {
    for (bool available : {true, false}) {
        MenuFixture f;
        ResetCounter counter;
        // The counter is attached in both rounds, so when available is false a count of 0 shows
        // that the menu left the card alone, not that nothing was listening.
        f.t.pc->ports().attach(0x240, 0x347, &counter);
        f.mag->music.available = available;
        f.mag->music.card_port = 0x240;
        // Only one key event is sent, with no repeats, so three switches must come from the key
        // being found down on three passes.
        f.at_pass(0, [](platform::Pc& pc) { pc.key_event(0x3C); });  // F2 held down
        f.at_pass(3, [](platform::Pc& pc) { pc.key_event(0xBC); });  // and released
        EXPECT_FALSE(f.run(MENU_START + 2 * 6));
        // The key is seen on passes 1, 2 and 3 (the port is read before the mouse).
        EXPECT_EQ(available ? 3 : 0, counter.resets);
    }
}
