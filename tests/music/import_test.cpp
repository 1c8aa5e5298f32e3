#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "music/engine.h"
#include "music/import.h"
#include "music/module.h"
#include "music/offline_song.h"
#include "music/player.h"
#include "music/song_flow.h"
#include "tests/music/four_channel.h"
#include "tests/support/test_pc.h"

namespace music {
namespace {

FourChannel tune() {
    FourChannel m;
    m.sample(1, 600).loop_start = 100;
    m.slots[0].loop_length = 200;
    m.sample(2, 3);
    m.sample(5, 40);
    m.orders = {1, 0, 1, 1};
    m.patterns.assign(2, std::vector<Cell>(music::ROWS_PER_PATTERN * 4));
    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            for (int ch = 0; ch < 4; ++ch) {
                const int k = (p * 64 + row) * 4 + ch;
                Cell& c = m.patterns[p][row * 4 + ch];
                if (k % 3 == 0) c.period = music::PERIOD_TABLE[0][k % 36];
                if (k % 5 == 0) c.sample = static_cast<uint8_t>(k % 2 ? 1 : 5);
                // every effect but those that steer the song, which the importer rewrites
                if (k % 7 == 0) c.effect = static_cast<uint8_t>(k % 11), c.param = uint8_t(k);
            }
    return m;
}

bool has_note(const ImportResult& r, const std::string& text) {
    return std::any_of(r.notes.begin(), r.notes.end(),
                       [&](const std::string& n) { return n.find(text) != std::string::npos; });
}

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
            for (int ch = 0; ch < music::CHANNEL_COUNT; ++ch) {
                const auto from = std::find(WIDENED_CHANNEL.begin(), WIDENED_CHANNEL.end(), ch);
                const Cell want = from == WIDENED_CHANNEL.end()
                                      ? Cell{}
                                      : in.patterns[p][row * 4 + (from - WIDENED_CHANNEL.begin())];
                EXPECT_EQ(want, out.cell(p, row, ch)) << p << " " << row << " " << ch;
            }
    for (int s : {0, 1, 4}) EXPECT_EQ(in.slots[s].data, out.slots[s].data);
    EXPECT_EQ(100, out.slots[0].loop_start_words);
    EXPECT_EQ(200, out.slots[0].loop_length_words);
}

// One note on each of the module's channels in turn, 16 rows apart: each sounds on the side a
// tracker plays its channel on (0 and 3 left, 1 and 2 right), whether the song is widened as it
// is or written out for a pattern delay.
TEST(Import, EachChannelsNoteSoundsOnItsTrackerSide) {
    for (const bool written_out : {false, true}) {
        FourChannel m;
        m.sample(1, 1000);  // no loop: about an eighth of a second at C-2
        for (int ch = 0; ch < 4; ++ch) m.at(0, 16 * ch, ch) = {1, 428, 0, 0};
        if (written_out) m.at(0, 1, 0) = {0, 0, 0xE, 0xE1};  // row 1 twice
        const ImportResult r = import_module(m.bytes());
        ASSERT_EQ(written_out, has_note(r, "written out")) << r.notes[0];
        music::OfflineSong song(std::filesystem::path{});
        ASSERT_EQ(music::LOAD_OK, song.load(r.module));
        song.start();
        // A row is 0.12 s at the starting speed and tempo: a note starts every 1.92 s.
        constexpr size_t NOTE_FRAMES = 16 * 6 * platform::AUDIO_RATE / 50;
        std::vector<int16_t> sound(2 * 4 * NOTE_FRAMES);
        song.render(sound.data(), 4 * NOTE_FRAMES);
        for (int ch = 0; ch < 4; ++ch) {
            double left = 0, right = 0;
            for (size_t i = ch * NOTE_FRAMES; i < (ch + 1) * NOTE_FRAMES; ++i) {
                left += double(sound[2 * i]) * sound[2 * i];
                right += double(sound[2 * i + 1]) * sound[2 * i + 1];
            }
            ASSERT_GT(left + right, 0) << "channel " << ch;
            const bool tracker_left = ch == 0 || ch == 3;
            EXPECT_GT(tracker_left ? left : right, 1.5 * (tracker_left ? right : left))
                << "channel " << ch << (written_out ? ", written out" : "") << ": left " << left
                << ", right " << right;
        }
    }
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
    EXPECT_EQ(0,
              std::memcmp(m.song.patterns, r.module.data() + music::MODULE_HEADER_BYTES, 2 * 2048));
    EXPECT_EQ(1200, m.song.samples[0].length);
    EXPECT_EQ(6, m.song.samples[1].length);
    EXPECT_EQ(80, m.song.samples[4].length);
}

TEST(Import, SilentOneAndTwoWordSamplesBecomeEmpty) {
    FourChannel in = tune();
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
    EXPECT_EQ("sample 3: a silent sample of 1 words made empty", r.notes[0]);
}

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

// A song of two plain patterns with a note on every row, for the effects to go into.
FourChannel plain() {
    FourChannel m;
    m.sample(1, 600);
    m.orders = {0, 1};
    m.patterns.assign(2, std::vector<Cell>(music::ROWS_PER_PATTERN * 4));
    for (int p = 0; p < 2; ++p)
        for (int row = 0; row < music::ROWS_PER_PATTERN; ++row)
            m.at(p, row, 0) = {1, music::PERIOD_TABLE[0][(p * 64 + row) % 36], 0, 0};
    return m;
}

TEST(Import, NamesEachEffectThePlayerCannotDoOnceWithItsCells) {
    struct Case {
        std::vector<Cell> cells;  // in channel 1 of rows 0, 1, ...
        const char* note;
    };
    const Case cases[] = {
        {{{0, 0, 0x7, 0x44}, {0, 0, 0x7, 0x00}}, "effect 7 (tremolo) appears in 2 cells"},
        {{{0, 0, 0xE, 0x31}}, "effect E3 (glissando) appears in 1 cell;"},
        {{{0, 0, 0xE, 0x42}, {0, 0, 0xE, 0x71}}, "effect E4 (vibrato waveform) appears in 1 cell;"},
        {{{0, 0, 0xE, 0x42}, {0, 0, 0xE, 0x71}}, "effect E7 (tremolo waveform) appears in 1 cell;"},
        {{{0, 0, 0xE, 0x5F}}, "effect E5 (finetune)"},
        {{{0, 0, 0xE, 0xF1}}, "effect EF (invert loop)"},
        {{{0, 0, 0x8, 0x80}, {0, 0, 0xE, 0x81}}, "effect 8 (panning)"},
        {{{0, 0, 0xE, 0x01}}, "effect E0 (filter)"},
        {{{0, 0, 0xE, 0xC0}, {0, 0, 0xE, 0xC3}},
         "effect EC0 (note cut at once) appears in 1 cell;"},
        {{{0, 0, 0xF, 0x00}}, "effect F00 (stop)"},
        {{{0, 0, 0x9, 0x10}, {0, 0, 0x9, 0x00}}, "effect 900 (offset again) appears in 1 cell;"},
        {{{0, 0, 0xF, 0x7E}, {0, 0, 0xF, 0x7E}},
         "tempo F7E (126 BPM) appears in 2 cells; the player runs 50 ticks a second for it "
         "instead of 50.4, 0.8% slower"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        FourChannel m = plain();
        for (size_t row = 0; row < c.cells.size(); ++row)
            m.at(1, static_cast<int>(row), 1) = c.cells[row];
        const ImportResult r = import_module(m.bytes());
        EXPECT_TRUE(has_note(r, c.note)) << testing::PrintToString(r.notes);
        EXPECT_FALSE(has_note(r, "plays fully"));
    }
    // What the player does is not named: 900 alone is no offset in a tracker either, and E30,
    // E40 and EF0 ask for the player's own ways.
    FourChannel m = plain();
    const Cell played[] = {{0, 0, 0x0, 0x37}, {0, 0, 0x4, 0x84}, {0, 0, 0x9, 0x00},
                           {0, 0, 0xE, 0x93}, {0, 0, 0xF, 0x7D}, {0, 0, 0xE, 0xD2},
                           {0, 0, 0xE, 0x30}, {0, 0, 0xE, 0x40}, {0, 0, 0xE, 0xF0}};
    for (int row = 0; row < 9; ++row) m.at(0, row, 2) = played[row];
    const ImportResult r = import_module(m.bytes());
    EXPECT_EQ(
        std::vector<std::string>{"the song plays fully: the player does every effect it uses"},
        r.notes);
}

// Plays an imported module's rows the way the importer's flow reads them, as the cells of
// channels 0..3 with the cells that steer the song cleared: the 8-channel result has no delays
// and loops left, so this is also the order the magazine's player plays it in.
// The module's channels 0..3 are those of `channels` in f.
std::vector<std::vector<Cell>> rows_heard(const ModuleFile& f, int* loops_to,
                                          const std::array<int, 4>& channels = {0, 1, 2, 3}) {
    const SongFlow flow = follow_song(f, 10000);
    EXPECT_TRUE(flow.ended);
    std::vector<std::vector<Cell>> rows;
    std::vector<size_t> starts;
    for (const Visit& v : flow.visits) {
        starts.push_back(rows.size());
        for (const PlayedRow& played : v.rows) {
            std::vector<Cell> cells;
            for (int ch = 0; ch < 4; ++ch) {
                Cell c = f.cell(f.orders[v.position], played.row, channels[ch]);
                if (played.repeat) c = repeats_in_delay(c) ? Cell{0, 0, c.effect, c.param} : Cell{};
                if (steers_the_song(c)) c = {c.sample, c.period, 0, 0};
                cells.push_back(c);
            }
            rows.push_back(cells);
        }
    }
    *loops_to = static_cast<int>(starts[flow.visits.back().next]);
    return rows;
}

ModuleFile wide(const ImportResult& r) {
    return read_module_file(r.module.data(), r.module.size(), music::CHANNEL_COUNT,
                            SlotRule::player);
}

// The magazine's row reader goes through the imported song in the order of `heard`, and on
// from row `loops_to` of it after the end.
void expect_the_magazine_reads(const ImportResult& r, const std::vector<std::vector<Cell>>& heard,
                               int loops_to) {
    test_support::TempDir dir;
    dir.write("kor004.dat", r.module);
    music::OfflineSong song(dir.path());
    ASSERT_EQ(music::LOAD_OK, song.load("kor004.dat"));
    music::Music& player = song.music();
    music::rewind_song(player);
    for (size_t k = 0; k < heard.size() + 30; ++k) {
        music::play_row(player);
        const uint8_t* row = player.song.patterns + player.player.row_offset - music::ROW_BYTES;
        std::vector<Cell> cells;
        for (int ch = 0; ch < 4; ++ch) {
            Cell c = decode_cell(row + 4 * WIDENED_CHANNEL[ch]);
            if (steers_the_song(c)) c = {c.sample, c.period, 0, 0};
            cells.push_back(c);
        }
        const size_t at =
            k < heard.size() ? k : loops_to + (k - heard.size()) % (heard.size() - loops_to);
        ASSERT_EQ(heard[at], cells) << "row " << k;
    }
}

TEST(Import, WritesOutPatternDelaysAndLoopsInTheTrackersOrder) {
    FourChannel m = plain();
    m.orders = {0, 1, 0};
    m.at(0, 1, 2) = {0, 0, 0xE, 0xE2};  // row 1 three times
    m.at(0, 1, 1) = {0, 0, 0xA, 0x03};  // a volume slide that runs on in the repeats
    m.at(0, 1, 3) = {0, 0, 0xC, 0x20};  // a set volume that does not
    m.at(0, 10, 1) = {0, 0, 0xE, 0x60};
    m.at(0, 12, 1) = {0, 0, 0xE, 0x62};  // rows 10..12 three times
    m.at(0, 40, 3) = {0, 0, 0xD, 0x16};  // on to row 16 of position 1
    m.at(1, 20, 1) = {0, 0, 0xE, 0xE1};
    m.at(1, 30, 0).effect = 0xB, m.at(1, 30, 0).param = 2;
    const ImportResult r = import_module(m.bytes());
    EXPECT_TRUE(
        has_note(r, "2 pattern delays and 1 pattern loop written out as the rows they play"));
    EXPECT_TRUE(has_note(r, "plays fully"));
    const ModuleFile out = wide(r);
    // The delayed row: its notes once, then its volume slide alone.
    EXPECT_EQ((Cell{0, 0, 0xA, 0x03}), out.cell(out.orders[0], 2, WIDENED_CHANNEL[1]));
    EXPECT_EQ(Cell{}, out.cell(out.orders[0], 2, WIDENED_CHANNEL[3]));
    EXPECT_EQ(Cell{}, out.cell(out.orders[0], 3, WIDENED_CHANNEL[0]));
    EXPECT_EQ(m.patterns[0][2 * 4], out.cell(out.orders[0], 4, WIDENED_CHANNEL[0]));
    int loops_in = 0, loops_out = 0;
    const std::vector<uint8_t> in_bytes = m.bytes();
    const ModuleFile original =
        read_module_file(in_bytes.data(), in_bytes.size(), 4, SlotRule::standard);
    const auto expected = rows_heard(original, &loops_in);
    const auto heard = rows_heard(out, &loops_out, WIDENED_CHANNEL);
    // Position 0 plays rows 0..40 with 2 + 6 more, position 1 rows 16..30 with 1 more, then
    // position 2 as position 0, whose break past the end goes on at row 16 of position 0; from
    // there the song has been heard before.
    EXPECT_EQ(49u + 16 + 49 + 25, expected.size());
    EXPECT_EQ(expected, heard);
    EXPECT_EQ(loops_in, loops_out);

    expect_the_magazine_reads(r, expected, loops_in);
}

// Songs full of breaks, jumps, loops and delays in every channel, drawn at random: what the
// magazine plays of the result is what the tracker plays of the original, row by row.
TEST(Import, WrittenOutSongsPlayTheOriginalsRows) {
    uint32_t seed = 777;
    auto next = [&](uint32_t n) { return seed = seed * 1103515245u + 12345u, (seed >> 8) % n; };
    const uint8_t steering[] = {0xB, 0xD, 0xE, 0xE, 0xE};
    int written = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        FourChannel m = plain();
        m.orders.resize(1 + next(6));
        for (uint8_t& o : m.orders) o = static_cast<uint8_t>(next(2));
        for (int k = 0; k < 12; ++k) {
            const uint8_t effect = steering[next(5)];
            uint8_t param = static_cast<uint8_t>(next(256));
            if (effect == 0xE) param = static_cast<uint8_t>((next(2) ? 0x60 : 0xE0) | next(4));
            if (effect == 0xB) param = static_cast<uint8_t>(next(8));
            m.at(static_cast<int>(next(2)), static_cast<int>(next(64)),
                 static_cast<int>(next(4))) = {0, 0, effect, param};
        }
        const std::vector<uint8_t> bytes = m.bytes();
        const ImportResult r = import_module(bytes);
        if (!has_note(r, "written out as the rows they play")) continue;
        ++written;
        const ModuleFile original =
            read_module_file(bytes.data(), bytes.size(), 4, SlotRule::standard);
        int loops_to = 0;
        const auto heard = rows_heard(original, &loops_to);
        expect_the_magazine_reads(r, heard, loops_to);
    }
    EXPECT_GT(written, 20);
}

// A break to a row past 63 goes to row 0 in a tracker; the player would take row 63.
TEST(Import, BreaksPastTheLastRowGoToRowZero) {
    FourChannel m = plain();
    m.at(0, 10, 1) = {0, 0, 0xD, 0x70};
    m.at(0, 11, 1) = {0, 0, 0xD, 0x5F};
    m.at(1, 12, 1) = {0, 0, 0xD, 0x63};
    const ImportResult r = import_module(m.bytes());
    EXPECT_TRUE(has_note(r, "2 pattern breaks to rows past 63 made breaks to row 0"));
    const ModuleFile out = wide(r);
    EXPECT_EQ((Cell{0, 0, 0xD, 0x00}), out.cell(0, 10, WIDENED_CHANNEL[1]));
    EXPECT_EQ((Cell{0, 0, 0xD, 0x00}), out.cell(0, 11, WIDENED_CHANNEL[1]));
    EXPECT_EQ((Cell{0, 0, 0xD, 0x63}), out.cell(1, 12, WIDENED_CHANNEL[1]));
}

TEST(Import, KeepsDelaysAndLoopsThatDoNotFitAsTheyAre) {
    struct Case {
        int patterns, positions;
        const char* note;
    };
    // Each pattern with a delay becomes two: 65 order positions fit, 130 do not; 60 patterns
    // written out are 120, more than the player's 100. 128 positions of one pattern with a delay
    // play 128 x 65 rows before the song starts over, more than 128 positions can hold.
    const Case cases[] = {
        {65, 65,
         "65 pattern delays left as they are, as written out they would take more than 128 "
         "order positions; the player ignores them"},
        {60, 60,
         "60 pattern delays left as they are, as written out they would take 120 patterns (240 KB"},
        {1, 128,
         "1 pattern delay left as it is, as written out it would take more than 128 order "
         "positions (the song plays more than 8192 rows before it comes round again); the "
         "player ignores it, so the song runs ahead of its author's timing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        FourChannel m;
        m.sample(1, 100);
        m.orders.clear();
        m.patterns.clear();
        for (int p = 0; p < c.patterns; ++p) {
            m.patterns.emplace_back(music::ROWS_PER_PATTERN * 4);
            m.at(p, 0, 0) = {0, 0, 0xE, 0xE1};
            m.at(p, 0, 1) = {1, 428, 0xC, static_cast<uint8_t>(p)};
            m.at(p, 63, 0) = {1, music::PERIOD_TABLE[0][p % 36], 0xC, static_cast<uint8_t>(p)};
        }
        for (int pos = 0; pos < c.positions; ++pos)
            m.orders.push_back(static_cast<uint8_t>(pos % c.patterns));
        const ImportResult r = import_module(m.bytes());
        EXPECT_TRUE(has_note(r, c.note)) << testing::PrintToString(r.notes);
        // That note is the delays' only one.
        EXPECT_FALSE(has_note(r, "effect EE")) << testing::PrintToString(r.notes);
        EXPECT_EQ(c.positions, wide(r).song_length);
    }
    // Where the song goes, the written-out song must fit as well.
    FourChannel m = plain();
    m.at(0, 0, 3) = {0, 0, 0xE, 0xE1};
    const size_t kept = import_module(m.bytes(), 0).module.size();
    const ImportResult r = import_module(m.bytes(), kept + 2047);
    EXPECT_EQ(kept, r.module.size());
    EXPECT_TRUE(has_note(r, "bytes, more than the song's room of " + std::to_string(kept + 2047)))
        << testing::PrintToString(r.notes);
    EXPECT_GT(import_module(m.bytes(), kept + 2048).module.size(), kept);
}

// Delays and loops are counted in the note on writing them out, in the singular where there is
// one, and named nowhere else.
TEST(Import, NamesDelaysAndLoopsInOneNote) {
    struct Case {
        std::vector<Cell> cells;  // in channel 2 of rows 0, 1, ...
        const char* note;
    };
    const Case cases[] = {
        {{{0, 0, 0xE, 0xE2}}, "1 pattern delay written out as the rows it plays: the song has"},
        {{{0, 0, 0xE, 0x60}, {0, 0, 0xE, 0x61}},
         "1 pattern loop written out as the rows it plays:"},
        {{{0, 0, 0xE, 0xE2}, {0, 0, 0xE, 0xE1}},
         "2 pattern delays written out as the rows they play:"},
        {{{0, 0, 0xE, 0xE2}, {0, 0, 0xE, 0x61}},
         "1 pattern delay and 1 pattern loop written out as the rows they play:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        FourChannel m = plain();
        for (size_t row = 0; row < c.cells.size(); ++row)
            m.at(0, static_cast<int>(row), 2) = c.cells[row];
        const ImportResult r = import_module(m.bytes());
        EXPECT_TRUE(has_note(r, c.note)) << testing::PrintToString(r.notes);
        EXPECT_EQ(2u, r.notes.size()) << testing::PrintToString(r.notes);
        EXPECT_TRUE(has_note(r, "plays fully"));
    }
}

TEST(Import, SaysWhatIsHeardOfJumpsPastTheEndAndSubSongs) {
    FourChannel m = plain();
    m.orders = {0, 1, 0, 1, 1};
    m.at(1, 5, 3) = {0, 0, 0xB, 0x00};  // positions 2.. are a song of their own
    const ImportResult r = import_module(m.bytes());
    EXPECT_TRUE(has_note(r,
                         "order positions 2..4 are never reached from the start (in a "
                         "tracker, a sub-song of their own): the magazine plays positions 0, "
                         "1 and then again from position 0"))
        << testing::PrintToString(r.notes);
    FourChannel past = plain();
    past.restart = 1;
    past.at(0, 7, 2) = {0, 0, 0xB, 0x09};
    EXPECT_TRUE(has_note(import_module(past.bytes()),
                         "1 position jump past the song's end (2 order positions); the "
                         "magazine goes on from position 1 there"));
}

TEST(Import, RefusesWhatThePlayerCannotPlay) {
    struct Case {
        const char* what;
        std::function<void(FourChannel&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"long sample", [](FourChannel& m) { m.sample(7, 32768); }, "sample 7 is 65536 bytes long"},
        {"short loud sample", [](FourChannel& m) { m.sample(8, 2); },
         "sample 8 is only 2 words long and not silent"},
        {"too many patterns",
         [](FourChannel& m) {
             m.orders = {0, 100};
             m.patterns.assign(101, std::vector<Cell>(music::ROWS_PER_PATTERN * 4));
         },
         "plays 101 patterns"},
        {"eight channels", [](FourChannel& m) { m.signature = "8CHN"; }, "signature is '8CHN'"},
        {"high note",
         [](FourChannel& m) {
             m.patterns[0][9] = {1, 57, 0, 0};
         },
         "pattern 0 row 2 channel 1 has a note of period 57"},
        {"low note",
         [](FourChannel& m) {
             m.patterns[1][0] = {1, 1712, 0, 0};
         },
         "period 1712"},
        {"sample 32",
         [](FourChannel& m) {
             m.patterns[0][3] = {32, 428, 0, 0};
         },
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
    cut.resize(cut.size() - 10);
    EXPECT_THROW(import_module(cut), ImportError);
}

// Damaged files are refused with a message, never read out of bounds.
TEST(Import, DamagedFilesAreRefusedOrImported) {
    const std::vector<uint8_t> good = tune().bytes();
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k) bytes[next() % 1084] = static_cast<uint8_t>(next());
        if (round % 3 == 0) bytes.resize(next() % bytes.size());
        try {
            const ImportResult r = import_module(bytes);
            EXPECT_EQ("8CHN", std::string(r.module.begin() + 1080, r.module.begin() + 1084));
        } catch (const ImportError&) {
        }
    }
}

}  // namespace
}  // namespace music
