/*
 * Checks the card layer from two sides: the exact port accesses it makes, and the state it leaves
 * in an emulated chip. For the first, a recorder sits over the ports and its log is decoded into
 * short operation texts; taking them empties the log, so each expectation covers the calls since
 * the previous one. For the second, a Card is programmed and its registers, memory or output are
 * read back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "music/card.h"
#include "music/player.h"
#include "tests/sound_card/card_fixture.h"

using namespace sound_card_test;
using test_support::TestPc;

namespace {

// A recorder over the card's ports of a PC, with the music records of a run.
struct Recorded {
    Recorded() : m(*t.pc) {
        // Setting the port by hand lets the card layer be called without init_card, so the log
        // starts empty.
        m.card.base_port = BASE;
        t.pc->ports().attach(BASE, BASE + 0x107, &rec);
    }
    TestPc t;
    music::Music m;
    Recorder rec;
    std::vector<std::string> ops() {
        auto o = decode(rec.log);
        rec.log.clear();
        return o;
    }
};

}  // namespace

// The word is inversely proportional to the period: 214, 428 and 856 give 552, 276 and 138.
// Periods below 108 give 0.
TEST(FrequencyTable, SpotValuesAfterInit) {
    TestPc t;
    music::Music m(*t.pc);
    music::init_card(m, BASE);
    const auto& f = m.card.frequency_table;
    const std::pair<int, int> spots[] = {{0, 0},      {100, 0},   {107, 0},   {108, 1094},
                                         {113, 1045}, {214, 552}, {428, 276}, {856, 138},
                                         {907, 130},  {908, 130}};
    for (auto [period, word] : spots) EXPECT_EQ(word, f[period]) << "period " << period;
    // The check starts at 109 because the table jumps from 0 at period 107 to 1094 at 108 and
    // falls or stays level only after that.
    for (int p = 109; p <= 908; ++p) ASSERT_LE(f[p], f[p - 1]) << "period " << p;
}

TEST(CardLayer, RegisterAccessesAsPortSequences) {
    Recorded r;
    using namespace music;
    write_dram(r.m, 0x12345, 0x7F);
    EXPECT_EQ((std::vector<std::string>{"w16 43 2345", "w8 44 01", "dram 7F"}), r.ops());
    // The port accesses under the decoding, once.
    write_reg16(r.m, 0x09, 0xBEEF);
    ASSERT_EQ(2u, r.rec.log.size());
    EXPECT_EQ('o', r.rec.log[0].kind);
    EXPECT_EQ(BASE + 0x103, r.rec.log[0].port);
    EXPECT_EQ('O', r.rec.log[1].kind);
    EXPECT_EQ(BASE + 0x104, r.rec.log[1].port);
    EXPECT_EQ(0xBEEF, r.rec.log[1].value);
    // The raw log was read without ops(), so it is emptied by hand; otherwise this write would
    // head the next list.
    r.rec.log.clear();

    write_mix_control(r.m, MIX_MUSIC_OFF);
    pick_voice(r.m, 17);
    write_reg8(r.m, 0x0C, 9);
    read_reg8(r.m, 0x8F);
    read_reg16(r.m, 0x8A);
    read_irq_status(r.m);
    card_delay(r.m);
    EXPECT_EQ((std::vector<std::string>{"mix 03", "voice 11", "w8 0C 09", "r8 8F", "r16 8A", "irq",
                                        "delay"}),
              r.ops());

    // Voices are silenced from the highest down, so a count of 3 covers 2, 1 and 0 and leaves
    // voice 0 picked.
    silence_voices(r.m, 3);
    EXPECT_EQ((std::vector<std::string>{"voice 02", "w8 00 03", "w8 0D 03", "voice 01", "w8 00 03",
                                        "w8 0D 03", "voice 00", "w8 00 03", "w8 0D 03"}),
              r.ops());
}

TEST(CardLayer, ASampleInBlocksIsTheSamePortWritesAsByteByByte) {
    // Across a 64 KB boundary of the address and over more than one block.
    std::vector<uint8_t> bytes(1300);
    // 37 is odd, so 256 bytes in a row all differ and a skipped or swapped byte shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37);
    Recorded one, block;
    // The address passes 20000h after 512 bytes, where the part sent to register 44h changes from
    // 01 to 02.
    for (size_t i = 0; i < bytes.size(); ++i)
        music::write_dram(one.m, 0x1FE00 + static_cast<uint32_t>(i), bytes[i]);
    music::write_dram_block(block.m, 0x1FE00, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Each byte takes five accesses: select 43h, low address word, select 44h, high address byte,
    // data. That makes 6500 for the 1300 bytes.
    ASSERT_EQ(5 * bytes.size(), block.rec.log.size());
    for (size_t i = 0; i < one.rec.log.size(); ++i) {
        EXPECT_EQ(one.rec.log[i].kind, block.rec.log[i].kind) << i;
        EXPECT_EQ(one.rec.log[i].port, block.rec.log[i].port) << i;
        EXPECT_EQ(one.rec.log[i].value, block.rec.log[i].value) << i;
    }

    // The chip itself takes a block whole.
    Card c;
    // Sixteen bytes from FFFF0h end exactly on FFFFFh, the last address of the card's memory.
    music::write_dram_block(c.m, 0xFFFF0, bytes.data(), 16);
    const uint8_t* memory = c.chip().card_memory();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 16, memory + 0xFFFF0));
}

TEST(CardLayer, AddressConversions) {
    // The high word is the address shifted right by 7, the low word its bottom seven bits shifted
    // left by 9: 12345h gives 246h, and 45h becomes 8A00h.
    EXPECT_EQ(0x0246, music::address_high(0x12345));
    EXPECT_EQ(0x8A00, music::address_low(0x12345));
    EXPECT_EQ(0x1FFF, music::address_high(0xFFFFF));
    EXPECT_EQ(0xFE00, music::address_low(0xFFFFF));
    EXPECT_EQ(0, music::address_high(0x7F));

    // On the chip: a position placed with the pair reads back as the same integer address.
    Card c;
    for (uint32_t a : {0x00000u, 0x12345u, 0x0FFFFu, 0xFFFFFu}) {
        music::pick_voice(c.m, 4);
        music::write_reg16(c.m, 0x0A, music::address_high(a));
        music::write_reg16(c.m, 0x0B, music::address_low(a));
        const uint16_t high = c.read16(4, 0x8A), low = c.read16(4, 0x8B);
        EXPECT_EQ(music::address_high(a), high);
        EXPECT_EQ(music::address_low(a), low);
        // Reverses the split: 246h * 128 + 45h = 12345h, compared in its low 16 bits.
        EXPECT_EQ(a & 0xFFFF, static_cast<uint16_t>(high * 128 + ((low >> 9) & 0x7F)));
    }
}

TEST(InitCard, ExactWriteSequence) {
    Recorded r;
    music::init_card(r.m, BASE);
    std::vector<std::string> want = {"w8 4C 00", "delay",    "w8 4C 01", "delay",
                                     "w8 41 00", "w8 45 00", "w8 49 00", "w8 0E D3",
                                     "irq",      "r8 41",    "r8 49",    "r8 8F"};
    // All 32 voices are silenced, although D3h in register 0E leaves only 20 active.
    for (int v = 31; v >= 0; --v) {
        char s[16];
        std::snprintf(s, sizeof s, "voice %02X", v);
        want.insert(want.end(), {s, "w8 00 03", "w8 0D 03"});
    }
    want.insert(want.end(), {"r8 41", "r8 49", "r8 8F", "w8 4C 07"});
    // Only the 20 active voices get a ramp rate and a starting volume.
    for (int v = 0; v < 20; ++v) {
        char s[16];
        std::snprintf(s, sizeof s, "voice %02X", v);
        want.insert(want.end(), {s, "w8 06 3F", "w16 09 4E20"});
    }
    EXPECT_EQ(want, r.ops());
    EXPECT_EQ(BASE, r.m.card.base_port);

    // Another port moves every access.
    Recorded other;
    // The same recorder still covers the ports at 240h, so an access that kept the old base would
    // be logged too and decode as "?".
    other.t.pc->ports().attach(0x220, 0x220 + 0x107, &other.rec);
    music::init_card(other.m, 0x220);
    EXPECT_EQ(want, decode(other.rec.log, 0x220));
}

TEST(InitCard, TwiceLeavesTheCardAsOnce) {
    // What the chip shows of all its voices and globals, read back through the card layer.
    auto snapshot = [](Card& c) {
        // Registers are read at their own width and in a fixed order, so two snapshots can be
        // compared element by element.
        std::vector<uint16_t> s;
        for (uint8_t v = 0; v < 32; ++v) {
            for (uint8_t reg : {0x81, 0x82, 0x83, 0x84, 0x85, 0x89, 0x8A, 0x8B})
                s.push_back(c.read16(v, reg));
            for (uint8_t reg : {0x80, 0x86, 0x87, 0x88, 0x8C, 0x8D, 0x8E})
                s.push_back(c.read8(v, reg));
        }
        for (uint8_t reg : {0x41, 0x45, 0x49, 0x4C}) s.push_back(music::read_reg8(c.m, reg));
        return s;
    };
    Card once, twice;
    // Leave the second card busy first: a voice playing, a ramp running, another voice count.
    twice.load(0, sine(32));
    twice.play(3, 0, 0, 32, 8, 500);
    // Works on voice 3, which play() left picked.
    music::write_reg8(twice.m, 0x0D, 0);
    music::write_reg8(twice.m, 0x0E, 0xDF);
    twice.render(0.01);
    // init_card writes no frequency, loop or end registers, so the snapshots match only if its
    // reset through register 4Ch clears what play() set.
    music::init_card(twice.m, BASE);
    music::write_mix_control(twice.m, music::MIX_MUSIC_ON);

    EXPECT_EQ(snapshot(once), snapshot(twice));
    EXPECT_EQ(once.m.card.frequency_table, twice.m.card.frequency_table);
    EXPECT_EQ(0x4E20, once.read16(19, 0x89));
    EXPECT_EQ(0x3F, once.read8(19, 0x86));
    EXPECT_EQ(0xD3, once.read8(0, 0x8E));
    EXPECT_EQ(0x03, once.read8(31, 0x80));
    EXPECT_EQ(0x03, once.read8(31, 0x8D));
    // Both are silent.
    EXPECT_EQ(0, peak(twice.render(0.05)));
}
