/*
 * Drives the emulated PC through the calls a DOS program would make and checks text output,
 * keyboard, retrace, EMS, memory, mouse, files and video modes; the last test parses machine
 * profiles without a PC. Nearly all tests build their own TestPc, so no state passes between them.
 * Input enters on the host's side, through key_event or mouse_motion, and is read back on the
 * program's side, through read_key or mouse_get_state. Effects outside the PC are seen through the
 * host object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "music/music.h"
#include "platform/keyboard.h"
#include "tests/support/test_pc.h"

using test_support::TestPc;

// The dollar sign ends the string, as in DOS function 09h, so in first place it leaves neither
// text nor a cursor move.
TEST(Console, DollarFirstPrintsNothing) {
    TestPc t;
    // A screen of 80x25 cells at two bytes each takes 4000 bytes; comparing twice that also shows
    // a stray write just past the screen.
    std::vector<uint8_t> before(t.pc->text_memory(), t.pc->text_memory() + 8000);
    t.pc->print_string("$ignored");
    EXPECT_EQ(0, std::memcmp(before.data(), t.pc->text_memory(), 8000));
    EXPECT_EQ(0, t.pc->cursor_row());
    EXPECT_EQ(0, t.pc->cursor_column());
}

TEST(Console, CarriageReturnLineFeedAndScrolling) {
    TestPc t;
    t.pc->print_string("ab\r\ncd$");
    EXPECT_EQ('a', t.pc->text_memory()[0]);
    // Each cell is a character and an attribute byte, so row 1 starts at 80 * 2 = 160.
    EXPECT_EQ('c', t.pc->text_memory()[160]);
    EXPECT_EQ(1, t.pc->cursor_row());
    EXPECT_EQ(2, t.pc->cursor_column());
    // From row 1, 23 line feeds reach row 24 and the other 7 scroll, which carries the 'c' off the
    // top and leaves row 1 blank.
    for (int i = 0; i < 30; ++i) t.pc->print_string("\n$");
    EXPECT_EQ(24, t.pc->cursor_row());  // 80x25: the screen scrolled instead
    EXPECT_EQ(' ', t.pc->text_memory()[160]);
}

TEST(Keyboard, ScanPortKeepsMakeCodeUntilRelease) {
    TestPc t;
    t.pc->key_event(0x01);
    EXPECT_EQ(1, t.pc->read_scan_port());
    EXPECT_EQ(1, t.pc->read_scan_port());
    // A release code is the make code with bit 7 set, here 0x01 | 0x80. It replaces the port's
    // value but adds no key to the buffer.
    t.pc->key_event(0x81);
    EXPECT_EQ(0x81, t.pc->read_scan_port());
    // The key stays in the BIOS buffer for read_key.
    ASSERT_EQ(1u, t.pc->key_buffer_size());
    auto k = t.pc->read_key();
    EXPECT_EQ(0x01, k.scan);
    EXPECT_EQ(0x1B, k.character);
}

TEST(Keyboard, BufferHoldsFifteenKeys) {
    TestPc t;
    // The BIOS buffer is a ring of 16 entries with one kept free to tell full from empty, so 5 of
    // the 20 taps are lost.
    for (int i = 0; i < 20; ++i) test_support::tap_key(*t.pc, 0x1E);
    EXPECT_EQ(15u, t.pc->key_buffer_size());
}

TEST(Keyboard, BiosCodesOfAUsKeyboard) {
    struct Case {
        uint8_t make;
        bool extended, shift;
        uint8_t scan, character;
    } cases[] = {
        {0x39, false, false, 0x39, ' '}, {0x1E, false, false, 0x1E, 'a'},
        {0x1E, false, true, 0x1E, 'A'},  {0x02, false, true, 0x03, '!'},
        {0x3B, false, false, 0x3B, 0},   {0x48, true, false, 0x48, 0},
        {0x49, true, false, 0x49, 0},    {0x0E, false, false, 0x0E, 8},
        {0x1C, false, false, 0x1C, 13},  {0x0F, false, false, 0x0F, 9},
    };
    for (const Case& c : cases) {
        TestPc t;
        // Shift stays down during the tap because its release is not sent. It must not enter the
        // buffer itself, or the size below would be 2.
        if (c.shift) t.pc->key_event(0x2A);
        test_support::tap_key(*t.pc, c.make, c.extended);
        ASSERT_EQ(1u, t.pc->key_buffer_size()) << int(c.make);
        auto k = t.pc->read_key();
        EXPECT_EQ(c.scan == 0x03 ? 0x02 : c.scan, k.scan) << int(c.make);
        // Keys without an ASCII code, such as F1 (0x3B), give character 0, so a program has to
        // tell them by the scan code.
        EXPECT_EQ(c.character, k.character) << int(c.make);
    }
}

TEST(Retrace, EveryCallIsOneFrame) {
    TestPc t;
    for (int i = 0; i < 5; ++i) t.pc->wait_retrace();
    EXPECT_EQ(5u, t.host.retraces);
}

TEST(Ems, PresenceByTheDeviceName) {
    TestPc with;
    EXPECT_TRUE(with.pc->ems_present());
    platform::MachineProfile none;
    none.emm = false;
    TestPc without(none);
    EXPECT_FALSE(without.pc->ems_present());
}

TEST(Ems, MappedPagesShowTheirLogicalPage) {
    TestPc t;
    auto h = t.pc->ems_allocate(64);
    ASSERT_TRUE(h);
    EXPECT_EQ(256 - 64, t.pc->ems_free_pages());
    t.pc->ems_map_page(0, 3, *h);
    t.pc->ems_physical_page(0)[0] = 42;
    // Both physical pages now show logical page 3, so the byte written through page 0 must appear
    // in page 1.
    t.pc->ems_map_page(1, 3, *h);
    EXPECT_EQ(42, t.pc->ems_physical_page(1)[0]);
    t.pc->ems_map_page(0, 4, *h);
    EXPECT_EQ(0, t.pc->ems_physical_page(0)[0]);
    // The handle's 64 pages come back although two of them are still mapped.
    EXPECT_TRUE(t.pc->ems_release(*h));
    EXPECT_EQ(256, t.pc->ems_free_pages());
}

TEST(Memory, AllocationNeedsTheProgramBlockShrunk) {
    TestPc t;
    // The program's block holds all the memory at first, so even 128 paragraphs (2 KB) are
    // refused.
    EXPECT_FALSE(t.pc->allocate_memory(128));
    ASSERT_TRUE(t.pc->resize_program_memory(music::PROGRAM_PARAGRAPHS));
    auto a = t.pc->allocate_memory(128);
    auto b = t.pc->allocate_memory(4096);
    ASSERT_TRUE(a && b);
    // The results are segments, counted in paragraphs like the sizes, so the second block must
    // start at or after the end of the first.
    EXPECT_GE(*b, *a + 128);
    EXPECT_TRUE(t.pc->free_memory(*a));
    // 0xF000 paragraphs are 960 KB, more than conventional memory can hold.
    EXPECT_FALSE(t.pc->allocate_memory(0xF000));
}

TEST(Mouse, RangesAndPosition) {
    TestPc t;
    ASSERT_EQ(0xFFFF, t.pc->mouse_reset());
    t.pc->mouse_set_range(0, 0, 400);
    t.pc->mouse_set_range(1, 0, 400);
    t.pc->mouse_set_position(0, 0);
    t.pc->mouse_motion(-6, -6);
    auto s = t.pc->mouse_get_state();
    EXPECT_EQ(0, s.x);
    EXPECT_EQ(0, s.y);
    // Vertically two units of motion make one pixel, so 6 gives 3. It also shows that the earlier
    // motion past the edge was not remembered: a position kept at -3 would only have come back to
    // 0.
    t.pc->mouse_motion(1000, 6);
    s = t.pc->mouse_get_state();
    EXPECT_EQ(400, s.x);
    EXPECT_EQ(3, s.y);
    // The largest motions a script can give stop at the edges of the range too.
    t.pc->mouse_motion(INT_MAX, INT_MIN);
    s = t.pc->mouse_get_state();
    EXPECT_EQ(400, s.x);
    EXPECT_EQ(0, s.y);
    t.pc->mouse_motion(INT_MIN, INT_MAX);
    t.pc->mouse_motion(INT_MIN, INT_MAX);
    s = t.pc->mouse_get_state();
    EXPECT_EQ(0, s.x);
    EXPECT_EQ(400, s.y);
}

// The host hears of a made file once it is closed whole and in place, and of nothing else.
TEST(Files, TheHostHearsOfAFileOnceItIsInPlace) {
    struct SavingHost : test_support::TestHost {
        std::vector<std::filesystem::path> saved;
        void file_saved(platform::Pc&, const std::filesystem::path& path) override {
            saved.push_back(path);
        }
    } host;
    test_support::TempDir dir;
    dir.write("old.dat", {1});
    // The PC is built directly because TestPc brings its own host. The host and the directory are
    // declared first and so outlive it.
    platform::Pc pc(host, {}, dir.path(), {});
    const uint8_t data[2] = {9, 8};
    auto h = pc.create_file("a.vts");
    pc.write_file(*h, data, 2);
    EXPECT_TRUE(host.saved.empty());  // still being written
    pc.close_file(*h);
    ASSERT_EQ(1u, host.saved.size());
    EXPECT_EQ(dir.path() / "a.vts", host.saved[0]);
    EXPECT_EQ((std::vector<uint8_t>{9, 8}), dir.read(host.saved[0].filename().string()));
    // A file opened to be read and written is no file made.
    h = pc.open_file("old.dat", platform::ACCESS_READ_WRITE);
    pc.write_file(*h, data, 1);
    pc.close_file(*h);
    EXPECT_EQ(1u, host.saved.size());
}

TEST(Video, Mode13hLoadsTheVgaDefaultColours) {
    TestPc t;
    // Entry 33 is spoiled first, so that the table's 16, 0, 63 can only come from the mode set.
    t.pc->dac_write(33, 1, 2, 3);
    t.pc->set_video_mode(0x13);
    struct Entry {
        int index;
        uint8_t red, green, blue;
    } entries[] = {
        {6, 42, 21, 0},    {20, 14, 14, 14},  {31, 63, 63, 63}, {33, 16, 0, 63}, {39, 63, 0, 16},
        {55, 0, 16, 63},   {61, 63, 31, 55},  {82, 54, 45, 63}, {104, 0, 0, 28}, {227, 15, 11, 16},
        {233, 16, 12, 11}, {247, 11, 12, 16}, {248, 0, 0, 0},   {255, 0, 0, 0},
    };
    for (const Entry& e : entries) {
        const auto& dac = t.pc->dac();
        // The DAC holds three bytes for each colour, so entry 33 lies at bytes 99 to 101.
        EXPECT_EQ(e.red, dac[3 * e.index]) << e.index;
        EXPECT_EQ(e.green, dac[3 * e.index + 1]) << e.index;
        EXPECT_EQ(e.blue, dac[3 * e.index + 2]) << e.index;
    }
}

// Setting mode 101h again clears whatever was drawn since the last time: through the window at
// every position it took, at a granularity finer than the window too, and in mode 13h.
TEST(Video, Mode101hClearsEverythingDrawnBefore) {
    for (const uint16_t granularity : {64, 4}) {
        platform::MachineProfile profile;
        profile.granularity = granularity;
        TestPc t(profile);
        platform::Pc& pc = *t.pc;
        const size_t size = platform::VIDEO_MEMORY_BYTES + 65536;
        auto all_zero = [&] {
            const uint8_t* m = pc.video_memory();
            return std::all_of(m, m + size, [](uint8_t b) { return b == 0; });
        };
        // The second pass draws again on memory that has already been cleared, so a clear that
        // loses track of later writes fails here.
        for (int pass = 0; pass < 2; ++pass) {
            pc.set_video_mode(0x13);
            std::memset(pc.vga13_screen(), 0x22, 64000);
            ASSERT_EQ(0x004F, pc.vbe_set_mode(0x101));
            EXPECT_TRUE(all_zero()) << granularity;
            std::memset(pc.window(), 0x11, 65536);
            // Window positions count in granules: 448 KB is position 7 at 64 KB and position 112
            // at 4 KB.
            pc.vbe_set_window(static_cast<uint16_t>(7 * 64 / granularity));
            std::memset(pc.window(), 0x33, 65536);
            pc.vbe_set_window(0xFFFF);  // beyond the memory: the window stops at its end
            std::memset(pc.window(), 0x44, 65536);
            // At 4 KB this is position 49, or 196 KB, so the window's last byte lies beyond the
            // 256 KB boundary. A clear that noted only the 64 KB block where the window starts
            // would miss it.
            pc.vbe_set_window(static_cast<uint16_t>(3 * 64 / granularity + 1));
            pc.window()[65535] = 0x55;
            ASSERT_EQ(0x004F, pc.vbe_set_mode(0x101));
            EXPECT_TRUE(all_zero()) << granularity;
        }
    }
}

// A port named in the profile wins, then a usable variable, then 0x240. Two digits stand for the
// port without its final zero, so "22" gives 0x220.
TEST(MachineProfile, TheCardSitsWhereItsVariableSaysUnlessTheProfileNamesThePort) {
    const struct {
        const char* profile;
        const char* variable;  // the user's own card variable, or none
        bool gus;
        uint16_t port;
    } cases[] = {
        {"", nullptr, true, 0x240},
        {"", "22", true, 0x220},                      // its first two characters
        {"", "2A0,3,3,5,5", true, 0x2A0},             // else the port in full
        {"", "", true, 0x240},                        // nothing said
        {"", "1FF", true, 0x240},                     // no port a card sits at
        {"", "xyz", true, 0x240},                     // no number
        {"mouse=0 gus_port=230", "22", true, 0x230},  // the profile names it
        {"gus=0", "22", false, 0x240},                // no card to place
        {"granularity=4 gus_port=240 emm=0", "26", true, 0x240},
    };
    for (const auto& c : cases) {
        // A std::string must not be built from a null pointer, hence the word for a variable that
        // is not set.
        SCOPED_TRACE(std::string(c.profile) + " / " + (c.variable ? c.variable : "none"));
        const platform::MachineProfile p = platform::parse_machine_profile(c.profile, c.variable);
        EXPECT_EQ(c.gus, p.gus);
        EXPECT_EQ(c.port, p.gus_port);
    }
    // An empty port in the profile is an error and does not fall back to the variable.
    EXPECT_THROW(platform::parse_machine_profile("gus_port=", "22"), platform::ProfileError);
}
