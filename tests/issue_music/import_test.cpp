/*
 * Builds small four-channel modules in memory, imports them and reads the widened eight-channel
 * result back, through the module reader or the magazine's own song loader. Tests start from
 * tune(), a module that imports, change the fields they are about and turn it into file bytes with
 * bytes(). What the importer can adjust or ignore comes back as notes; what it cannot accept is
 * thrown as ImportError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "issue/music/import.h"
#include "issue/music/module.h"
#include "music/offline_song.h"
#include "tests/support/test_pc.h"

namespace issue::songs {
namespace {

// A standard 4-channel module, byte by byte: every slot stores 2 x its length word.
struct FourChannel {
    // Lengths and loop values count words of two bytes, and a loop length of 1 means no loop. The
    // header is written from words but the body from data, so a test that replaces data must keep
    // it at 2 * words bytes.
    struct Slot {
        uint16_t words = 0;
        uint8_t finetune = 0, volume = 64;
        uint16_t loop_start = 0, loop_length = 1;
        std::vector<int8_t> data;
    };
    std::array<Slot, music::SAMPLE_SLOTS> slots;
    // The pattern to play at each song position. The file has room for 128 entries, from byte 952
    // up to the signature at 1080.
    std::vector<uint8_t> orders = {0};
    // Each pattern holds its cells row by row, so row r, channel c is at r * 4 + c.
    std::vector<std::vector<Cell>> patterns = {std::vector<Cell>(music::ROWS_PER_PATTERN * 4)};
    std::string signature = "M.K.";

    // Numbers count from 1 as in a tracker, slots from 0. The sample number is mixed into the
    // data, so bytes taken from another sample's place do not match. Loop fields stay as they
    // were.
    Slot& sample(int number, uint16_t words) {
        Slot& s = slots[number - 1];
        s.words = words;
        s.data.resize(2 * words);
        for (size_t k = 0; k < s.data.size(); ++k) s.data[k] = static_cast<int8_t>(k * 7 + number);
        return s;
    }
    // Lays out header, patterns, then sample data in slot order. The file stores no sample
    // offsets: a reader finds each sample by adding up the lengths before it, so one wrong length
    // shifts those that follow.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(music::MODULE_HEADER_BYTES, 0);
        std::memcpy(out.data(), "four channels", 13);
        for (int i = 0; i < music::SAMPLE_SLOTS; ++i) {
            uint8_t* p = out.data() + 20 + 30 * i;
            const Slot& s = slots[i];
            // Words go high byte first: 600 is stored as 2 and 88.
            p[22] = s.words >> 8, p[23] = s.words & 0xFF, p[24] = s.finetune, p[25] = s.volume;
            p[26] = s.loop_start >> 8, p[27] = s.loop_start & 0xFF;
            p[28] = s.loop_length >> 8, p[29] = s.loop_length & 0xFF;
        }
        out[950] = static_cast<uint8_t>(orders.size());
        out[951] = 127;
        std::copy(orders.begin(), orders.end(), out.begin() + 952);
        std::memcpy(out.data() + 1080, signature.data(), 4);
        for (const auto& pattern : patterns)
            for (const Cell& c : pattern) {
                auto b = encode_cell(c);
                out.insert(out.end(), b.begin(), b.end());
            }
        for (const Slot& s : slots)
            for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
        return out;
    }
};

FourChannel tune() {
    FourChannel m;
    m.sample(1, 600).loop_start = 100;
    m.slots[0].loop_length = 200;
    // Three words is just above the length at which a sample that is not silent is refused. Slots
    // 3 and 4 stay empty for tests to fill.
    m.sample(2, 3);
    m.sample(5, 40);
    m.orders = {1, 0, 1, 1};
    m.patterns.assign(2, std::vector<Cell>(music::ROWS_PER_PATTERN * 4));
    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            for (int ch = 0; ch < 4; ++ch) {
                // k numbers the cells through both patterns, 0 to 511. The steps 3, 5 and 7 mix
                // cells with and without note, sample and effect: k = 15 has a note and sample 1
                // but no effect, k = 35 has sample 1 and effect 3 but no note.
                const int k = (p * 64 + row) * 4 + ch;
                Cell& c = m.patterns[p][row * 4 + ch];
                if (k % 3 == 0) c.period = music::PERIOD_TABLE[0][k % 36];
                if (k % 5 == 0) c.sample = static_cast<uint8_t>(k % 2 ? 1 : 5);
                if (k % 7 == 0) c.effect = static_cast<uint8_t>(k % 16), c.param = uint8_t(k);
            }
    return m;
}

// Cells in channels 0..3 must come through unchanged and channels 4..7 must be empty. The total
// size must match too, so nothing trails the last sample.
TEST(Import, WidensEveryRowToEightChannelsKeepingItsCells) {
    const FourChannel in = tune();
    const ImportResult r = import_module(in.bytes());
    const ModuleFile out =
        read_module_file(r.module.data(), r.module.size(), music::CHANNEL_COUNT, SlotRule::player);
    EXPECT_EQ("8CHN", out.signature);
    EXPECT_EQ("four channels", out.title);
    EXPECT_EQ(4, out.song_length);
    EXPECT_EQ(2, out.pattern_count);
    EXPECT_EQ(r.module.size(), out.total_bytes);
    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            for (int ch = 0; ch < music::CHANNEL_COUNT; ++ch)
                EXPECT_EQ(ch < 4 ? in.patterns[p][row * 4 + ch] : Cell{}, out.cell(p, row, ch))
                    << p << " " << row << " " << ch;
    for (int s : {0, 1, 4}) EXPECT_EQ(in.slots[s].data, out.slots[s].data);
    EXPECT_EQ(100, out.slots[0].loop_start_words);
    EXPECT_EQ(200, out.slots[0].loop_length_words);
}

TEST(Import, TheMagazineLoadsTheWidenedPatternsAsTheyAre) {
    const FourChannel in = tune();
    const ImportResult r = import_module(in.bytes());
    test_support::TempDir dir;
    dir.write("kor004.dat", r.module);
    music::OfflineSong song(dir.path());
    ASSERT_EQ(music::LOAD_OK, song.load("kor004.dat"));
    const music::Music& m = song.music();
    ASSERT_EQ(2, m.song.pattern_count);
    // A widened pattern is 64 rows of 8 channels at 4 bytes, 2048 bytes. The loader must hold them
    // in the same byte order as the file.
    EXPECT_EQ(0, std::memcmp(m.song.patterns, r.module.data() + music::MODULE_HEADER_BYTES, 2 * 2048));
    // The loaded song counts bytes where the file counts words: 600 words become 1200.
    EXPECT_EQ(1200, m.song.samples[0].length);
    EXPECT_EQ(6, m.song.samples[1].length);
    EXPECT_EQ(80, m.song.samples[4].length);
}

TEST(Import, SilentOneAndTwoWordSamplesBecomeEmpty) {
    FourChannel in = tune();
    // sample() fills in a ramp that is not silent, so it is replaced with zeros of the same
    // length.
    in.sample(3, 1).data = {0, 0};
    in.sample(4, 2).data = {0, 0, 0, 0};
    const ImportResult r = import_module(in.bytes());
    const ModuleFile out =
        read_module_file(r.module.data(), r.module.size(), music::CHANNEL_COUNT, SlotRule::player);
    EXPECT_EQ(0, out.slots[2].length_words);
    EXPECT_EQ(0, out.slots[3].length_words);
    EXPECT_EQ(in.slots[4].data, out.slots[4].data);  // read from the right place after them
    EXPECT_EQ(2, std::count_if(r.notes.begin(), r.notes.end(), [](const std::string& n) {
                  return n.find("silent sample") != std::string::npos;
              }));
    // Being first in the list matters: tune() also holds ignored effects, such as effect 7 at k =
    // 7, and notes on samples come before those.
    EXPECT_EQ("sample 3: a silent sample of 1 words made empty", r.notes[0]);
}

// Sample 1 loops from word 500 for 300 words but has only 600, so 100 words or 200 bytes remain.
// Sample 6 would start at word 60 of 50, so nothing is left to loop and it gets the no-loop values
// 0 and 1.
TEST(Import, LoopsPastTheSampleEndAreCutThere) {
    FourChannel in = tune();
    in.slots[0].loop_start = 500;  // words, of 600
    in.slots[0].loop_length = 300;
    in.sample(6, 50).loop_start = 60;  // starts past the end: no loop at all
    in.slots[5].loop_length = 10;
    const ImportResult r = import_module(in.bytes());
    const ModuleFile out =
        read_module_file(r.module.data(), r.module.size(), music::CHANNEL_COUNT, SlotRule::player);
    EXPECT_EQ(500, out.slots[0].loop_start_words);
    EXPECT_EQ(100, out.slots[0].loop_length_words);
    EXPECT_EQ(0, out.slots[5].loop_start_words);
    EXPECT_EQ(1, out.slots[5].loop_length_words);
    EXPECT_EQ("sample 1: its loop ends past the sample and was cut to 200 bytes, as players do",
              r.notes[0]);
}

TEST(Import, NamesTheEffectsThePlayerIgnores) {
    FourChannel in = tune();
    in.patterns[0][0] = {0, 0, 0x7, 0x44};
    // For effect E the high digit of the parameter picks the command and the low digit is its
    // value, so E62 and E63 count as the same effect. tune() has no E6 of its own, which makes the
    // count exactly 2.
    in.patterns[0][1] = {0, 0, 0xE, 0x62};
    in.patterns[1][5] = {0, 0, 0xE, 0x63};
    const ImportResult r = import_module(in.bytes());
    auto has = [&](const std::string& s) {
        return std::any_of(r.notes.begin(), r.notes.end(),
                           [&](const std::string& n) { return n.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has("effect 7 (tremolo) appears"));
    EXPECT_TRUE(has("effect E6 (pattern loop) appears 2 times"));
}

TEST(Import, RefusesWhatThePlayerCannotPlay) {
    struct Case {
        const char* what;
        std::function<void(FourChannel&)> change;
        const char* message;
    };
    // Each change is made to a fresh tune(), so the expected message can come only from that one
    // fault. The text is a part of the message, enough to show which check refused the file.
    const Case cases[] = {
        {"long sample", [](FourChannel& m) { m.sample(7, 32768); },
         "sample 7 is 65536 bytes long"},
        {"short loud sample", [](FourChannel& m) { m.sample(8, 2); },
         "sample 8 is only 2 words long and not silent"},
        {"too many patterns",
         [](FourChannel& m) {
             // The number of patterns follows from the highest one in the order list: naming
             // pattern 100 makes 101, so the pattern data must grow with it.
             m.orders = {0, 100};
             m.patterns.assign(101, std::vector<Cell>(music::ROWS_PER_PATTERN * 4));
         },
         "plays 101 patterns"},
        {"eight channels", [](FourChannel& m) { m.signature = "8CHN"; }, "signature is '8CHN'"},
        {"high note", [](FourChannel& m) { m.patterns[0][9] = {1, 57, 0, 0}; },
         "pattern 0 row 2 channel 1 has a note of period 57"},
        {"low note", [](FourChannel& m) { m.patterns[1][0] = {1, 1712, 0, 0}; },
         "period 1712"},
        {"sample 32", [](FourChannel& m) { m.patterns[0][3] = {32, 428, 0, 0}; },
         "names sample 32"},
        {"finetune", [](FourChannel& m) { m.slots[0].finetune = 16; }, "finetune byte 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FourChannel m = tune();
        c.change(m);
        try {
            import_module(m.bytes());
            ADD_FAILURE() << "imported";
        } catch (const ImportError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << e.what();
        }
    }
    std::vector<uint8_t> cut = tune().bytes();
    // Takes the last 10 bytes of sample 5, so the header promises 80 bytes where only 70 are left.
    cut.resize(cut.size() - 10);
    EXPECT_THROW(import_module(cut), ImportError);
}

// Damaged files are refused with a message, never read out of bounds.
TEST(Import, DamagedFilesAreRefusedOrImported) {
    const std::vector<uint8_t> good = tune().bytes();
    // The fixed seed gives the same 300 damaged files on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        // The damage falls in the 1084 header bytes, where lengths, orders and signature steer the
        // reading of all that follows.
        for (int k = 0; k < 4; ++k) bytes[next() % 1084] = static_cast<uint8_t>(next());
        // Every third round also cuts the file, at times inside the header and possibly to
        // nothing.
        if (round % 3 == 0) bytes.resize(next() % bytes.size());
        try {
            const ImportResult r = import_module(bytes);
            // Damage may hit a harmless byte such as the title, so a successful import is fine if
            // the result carries the eight-channel signature. An exception of another type is not
            // caught here and fails the test.
            EXPECT_EQ("8CHN", std::string(r.module.begin() + 1080, r.module.begin() + 1084));
        } catch (const ImportError&) {
        }
    }
}

}  // namespace
}  // namespace issue::songs
