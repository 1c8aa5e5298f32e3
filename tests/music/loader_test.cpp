// The module loader: header, order list and pattern count, pattern memory, samples on the card.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/music/music_rig.h"

namespace {

using music_test::ModuleWriter;
using music_test::MusicRig;

std::vector<uint8_t> dram_range(const MusicRig& r, uint32_t from, uint32_t count) {
    return {r.rec->dram.begin() + from, r.rec->dram.begin() + from + count};
}

TEST(Loader, ReadsEveryPatternTheOrderListNamesAndTheSamplesAfterThem) {
    MusicRig r;
    ModuleWriter w;
    w.song_length = 2;
    w.orders[1] = 3;
    w.orders[120] = 9;  // beyond the song length, still counted
    for (int p = 0; p < 10; ++p) w.cell(p, 63, 7, p + 1, 428, 0x0C, p);
    w.sample(1, 100, 7);
    r.load(w);

    const music::ModuleSong& s = r.m.song;
    EXPECT_EQ(s.status, music::LOAD_OK);
    EXPECT_EQ(s.song_length, 2);
    EXPECT_EQ(s.restart_position, 127);
    EXPECT_EQ(s.orders[120], 9);
    ASSERT_EQ(s.pattern_count, 10);
    ASSERT_NE(s.patterns, nullptr);
    for (int p = 0; p < 10; ++p)
        EXPECT_EQ(std::memcmp(s.patterns + 2048 * p, w.patterns[p].data(), 2048), 0) << p;
    EXPECT_EQ(s.samples[0].length, 100);
    EXPECT_EQ(dram_range(r, 0, 100), w.samples[0].data);
}

TEST(Loader, PlacesSamplesOneAfterAnotherWithACopyOfTheLastByte) {
    MusicRig r;
    ModuleWriter w;
    w.sample(1, 2).length_words = 2;  // 4 bytes in the header: empty, and nothing is stored
    w.samples[0].data.clear();
    w.sample(2, 1000, 10);
    w.sample(4, 500, 99);
    r.load(w);

    const auto& s = r.m.song.samples;
    EXPECT_EQ(s[0].length, 0);
    EXPECT_EQ(s[1].dram_start, 0u);
    EXPECT_EQ(s[1].length, 1000);
    EXPECT_EQ(s[3].dram_start, 1001u);
    EXPECT_EQ(s[3].length, 500);
    EXPECT_EQ(r.m.card.dram_next, 1502u);
    EXPECT_EQ(dram_range(r, 0, 1000), w.samples[1].data);
    EXPECT_EQ(r.rec->dram[1000], w.samples[1].data[999]);
    EXPECT_EQ(dram_range(r, 1001, 500), w.samples[3].data);
    EXPECT_EQ(r.rec->dram[1501], w.samples[3].data[499]);
}

TEST(Loader, ClipsLoopsToTheSample) {
    struct Case {
        uint16_t start_words, length_words;
        uint16_t loop_start, loop_length;
    } cases[] = {
        {400, 200, 800, 200},    // 800 + 400 passes 1000 bytes: 200 left
        {100, 200, 200, 400},    // inside: as stored
        {0, 1, 0, 2},            // "no loop" stays as stored
        {600, 10, 1200, 0},      // starting past the end: no loop
        {0x8010, 100, 32, 200},  // the doubled words are kept in 16 bits
        {100, 0x8064, 200, 200},
    };
    for (const Case& c : cases) {
        MusicRig r;
        ModuleWriter w;
        auto& s = w.sample(1, 1000);
        s.loop_start_words = c.start_words;
        s.loop_length_words = c.length_words;
        s.finetune = 0x1F;
        s.volume = 70;
        r.load(w);
        const music::SampleInfo& info = r.m.song.samples[0];
        EXPECT_EQ(info.loop_start, c.loop_start) << c.start_words;
        EXPECT_EQ(info.loop_length, c.loop_length) << c.start_words;
        EXPECT_EQ(info.finetune, 0x1F);  // both kept as stored
        EXPECT_EQ(info.volume, 70);
    }
}

TEST(Loader, ASecondSongStartsAgainAtCardAddressZero) {
    MusicRig r;
    ModuleWriter first, second;
    first.sample(1, 3000, 1);
    second.sample(3, 200, 50);
    uint32_t offset = 0;
    r.write_file(music_test::two_songs(first.bytes(), second.bytes(), offset));

    music::load_song(r.m, "kor004.dat", 0);
    EXPECT_EQ(r.m.card.dram_next, 3001u);
    music::free_song(r.m);
    EXPECT_EQ(r.m.song.patterns, nullptr);
    music::init_card(r.m, music_test::CARD_PORT);
    music::load_song(r.m, "kor004.dat", offset);
    EXPECT_EQ(r.m.song.status, music::LOAD_OK);
    EXPECT_EQ(r.m.song.samples[2].dram_start, 0u);
    EXPECT_EQ(r.m.card.dram_next, 201u);
    EXPECT_EQ(dram_range(r, 0, 200), second.samples[2].data);
    EXPECT_EQ(r.m.song.samples[0].length, 0);
}

TEST(Loader, SetsThePanPositionsAfterTheSamples) {
    MusicRig r;
    ModuleWriter w;
    const size_t from = r.rec->events.size();
    r.load(w);
    const uint8_t pans[8] = {6, 6, 9, 9, 9, 9, 6, 6};
    for (int k = 0; k < 8; ++k) {
        char pan[16];
        std::snprintf(pan, sizeof pan, "0C=%02X", pans[k]);
        EXPECT_EQ(r.rec->voice_events(k, from), std::vector<std::string>{pan}) << k;
    }
}

TEST(Loader, AMissingFileLeavesEverythingAlone) {
    MusicRig r;
    const size_t before = r.rec->events.size();
    music::load_song(r.m, "kor004.dat", 0);
    EXPECT_EQ(r.m.song.status, music::LOAD_OPEN_FAILED);
    EXPECT_EQ(r.m.song.patterns, nullptr);
    EXPECT_EQ(r.rec->events.size(), before);  // no pan writes, no card traffic
}

TEST(Loader, WithoutMemoryHoldsNoneAndStillSetsThePans) {
    // Room for the pattern memory but not for the staging buffer, then no room at all.
    for (uint16_t leave : {uint16_t{200}, uint16_t{50}}) {
        MusicRig r;
        ModuleWriter w;
        w.sample(1, 100);
        r.write_file(w.bytes());
        platform::Pc& pc = r.pc;
        std::vector<uint16_t> taken;
        while (auto seg = pc.allocate_memory(leave + 1)) taken.push_back(*seg);
        ASSERT_FALSE(taken.empty());
        pc.free_memory(taken.back());  // leave + 1 .. 2 x leave + 2 paragraphs free

        const size_t from = r.rec->events.size();
        music::load_song(r.m, "kor004.dat", 0);
        EXPECT_EQ(r.m.song.status, music::LOAD_NO_MEMORY) << leave;
        EXPECT_EQ(r.m.song.patterns, nullptr);
        EXPECT_EQ(r.rec->voice_events(2, from), std::vector<std::string>{"0C=09"});
        EXPECT_TRUE(pc.allocate_memory(leave).has_value()) << "the pattern memory was given back";
    }
}

TEST(Loader, DataOutsideTheLoadersRangeIsCutNotOverrun) {
    {  // a sample word of 32768 (65536 bytes): 65534 bytes kept, the next sample found whole
        MusicRig r;
        ModuleWriter w;
        w.sample(1, 65536, 3);
        w.sample(2, 300, 77);
        r.load(w);
        EXPECT_EQ(r.m.song.samples[0].length, 65534);
        EXPECT_EQ(r.m.song.samples[1].dram_start, 65535u);
        EXPECT_EQ(dram_range(r, 65535, 300), w.samples[1].data);
    }
    {  // samples past 1 MB of card memory: cut at the end of it, later ones empty
        MusicRig r;
        ModuleWriter w;
        for (int n = 1; n <= 18; ++n) w.sample(n, 65534, static_cast<uint8_t>(n));
        r.load(w);
        const auto& s = r.m.song.samples;
        EXPECT_EQ(s[16].dram_start, 16u * 65535);
        EXPECT_EQ(s[16].length, (1u << 20) - 1 - 16u * 65535);
        EXPECT_EQ(s[17].length, 0);
        EXPECT_EQ(r.m.card.dram_next, 1u << 20);
    }
    {  // an order entry of 255 asks for 256 patterns: more than memory holds
        MusicRig r;
        ModuleWriter w;
        w.orders[5] = 255;
        auto header = w.bytes();
        header.resize(1084);
        r.write_file(header);
        music::load_song(r.m, "kor004.dat", 0);
        EXPECT_EQ(r.m.song.pattern_count, 256);
        EXPECT_EQ(r.m.song.status, music::LOAD_NO_MEMORY);
    }
    {  // a file that ends early, and an offset past its end: loaded from what is there
        MusicRig r;
        ModuleWriter w;
        w.cell(0, 0, 0, 1, 428);
        w.sample(1, 1000, 5);
        auto bytes = w.bytes();
        bytes.resize(bytes.size() - 600);
        r.write_file(bytes);
        music::load_song(r.m, "kor004.dat", 0);
        EXPECT_EQ(r.m.song.status, music::LOAD_OK);
        EXPECT_EQ(r.m.song.samples[0].length, 1000);
        EXPECT_EQ(dram_range(r, 0, 400),
                  std::vector<uint8_t>(w.samples[0].data.begin(), w.samples[0].data.begin() + 400));
        music::free_song(r.m);
        music::load_song(r.m, "kor004.dat", 5000000);
        EXPECT_EQ(r.m.song.status, music::LOAD_OK);  // the previous header is read again
        EXPECT_EQ(r.m.song.pattern_count, 1);
        music::free_song(r.m);
    }
}

}  // namespace

// A module given as bytes loads as the same bytes from a file do: the same song, pattern memory,
// card memory and port writes, however the module ends.
TEST(Loader, AModulesBytesLoadAsItsFileDoes) {
    ModuleWriter plain;
    plain.song_length = 3;
    plain.orders[1] = 2;
    for (int p = 0; p < 3; ++p) plain.cell(p, 5 * p, p, p + 1, 428 - 10 * p, 0x0C, 40);
    plain.sample(1, 1000, 5);
    plain.sample(2, 300, 9);
    ModuleWriter long_sample;  // longer than the staging buffer: cut, the next one found whole
    long_sample.sample(1, 65536, 3);
    long_sample.sample(2, 300, 77);
    std::vector<uint8_t> cut_short = plain.bytes();  // the file ends inside the first sample
    cut_short.resize(cut_short.size() - 900);
    for (const std::vector<uint8_t>& module : {plain.bytes(), long_sample.bytes(), cut_short}) {
        MusicRig from_file, from_bytes;
        from_file.write_file(module);
        music::load_song(from_file.m, "kor004.dat", 0);
        music::load_song(from_bytes.m, module);
        const music::ModuleSong &a = from_file.m.song, &b = from_bytes.m.song;
        ASSERT_EQ(music::LOAD_OK, b.status);
        EXPECT_EQ(a.header, b.header);
        ASSERT_EQ(a.pattern_count, b.pattern_count);
        EXPECT_EQ(0, std::memcmp(a.patterns, b.patterns, size_t{a.pattern_count} * 2048));
        for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
            EXPECT_EQ(a.samples[i].dram_start, b.samples[i].dram_start) << i;
            EXPECT_EQ(a.samples[i].length, b.samples[i].length) << i;
            EXPECT_EQ(a.samples[i].loop_length, b.samples[i].loop_length) << i;
        }
        EXPECT_EQ(from_file.rec->dram, from_bytes.rec->dram);
        EXPECT_EQ(from_file.rec->events, from_bytes.rec->events);
    }
}
