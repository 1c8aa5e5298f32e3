// The effects, as one table: the rows of channel 0, stepped tick by tick at speed 6, and what the
// channel (or the player) shows on the way. t[i] is the channel after overall tick i; the row
// tick of row n is tick 6n.
#include <gtest/gtest.h>

#include <functional>

#include "music/tables.h"
#include "tests/music/music_rig.h"

namespace {

using music::ChannelState;
using music_test::ModuleWriter;
using music_test::MusicRig;

// A field of 0 is left blank in the pattern. The period is the one of finetune 0, whatever the
// sample's own finetune.
struct Cell {
    int sample, period, effect, param;
};

using Ticks = std::vector<ChannelState>;

// The rows go to channel 0 of pattern 0 from row 0 on, and the check sees the states only after
// all ticks have run. The rig is passed along for its conversion from period to frequency.
struct EffectCase {
    const char* name;
    std::vector<Cell> rows;
    std::function<void(const Ticks&, const MusicRig&)> check;
    int ticks = 0;  // 0: all ticks of the rows
};

std::vector<uint16_t> frequencies(const Ticks& t) {
    std::vector<uint16_t> f;
    for (const ChannelState& ch : t) f.push_back(ch.frequency);
    return f;
}

// Both ends are included, so 7 to 9 gives three values. The caller keeps the range within the
// ticks that were run.
std::vector<int> periods(const Ticks& t, size_t from, size_t to) {
    std::vector<int> p;
    for (size_t i = from; i <= to; ++i) p.push_back(t[i].period);
    return p;
}

std::vector<int> volumes(const Ticks& t, size_t from, size_t to) {
    std::vector<int> v;
    for (size_t i = from; i <= to; ++i) v.push_back(t[i].volume);
    return v;
}

// The cases rely on the samples that the test below sets up: sample 1 has volume 32, sample 2
// finetune -2 and sample 3 finetune -8, each 4096 bytes long.
const EffectCase CASES[] = {
    {"arpeggio 37h: row tick keeps the note, then +3 +7 base +3 +7",
     {{1, 428, 0, 0x37}},
     [](const Ticks& t, const MusicRig& r) {
         // 428 is note 12, so the steps of 3 and 7 reach note 15 at 360 and note 19 at 285. The
         // tick number modulo 3 picks base, first or second step.
         EXPECT_EQ(frequencies(t), (std::vector<uint16_t>{r.freq(428), r.freq(360), r.freq(285),
                                                          r.freq(428), r.freq(360), r.freq(285)}));
     }},
    {"arpeggio past note 35 plays note 35",
     {{1, 120, 0, 0x12}},
     [](const Ticks& t, const MusicRig& r) {
         // 120 is note 34: one step up is note 35 at 113, and two steps would leave the table, so
         // they stop there too.
         EXPECT_EQ(t[1].frequency, r.freq(113));
         EXPECT_EQ(t[2].frequency, r.freq(113));
         EXPECT_EQ(t[3].frequency, r.freq(120));
     }},
    {"arpeggio on a finetune -2 sample steps from its own row's note",
     {{2, 428, 0, 0x4C}},
     [](const Ticks& t, const MusicRig& r) {
         // The finetune turns 428 into 434, still note 12. Steps of 4 and 12 lead to notes 16 and
         // 24 of the same finetune row, 345 and 217.
         EXPECT_EQ(t[0].period, 434);
         EXPECT_EQ(frequencies(t), (std::vector<uint16_t>{r.freq(434), r.freq(345), r.freq(217),
                                                          r.freq(434), r.freq(345), r.freq(217)}));
     }},
    {"arpeggio on a finetune -8 sample: 678 is note 5 of its row",
     {{3, 640, 0, 0x30}},
     [](const Ticks& t, const MusicRig& r) {
         // In the row of finetune 0 a period of 678 is note 4, so looking it up there would start
         // the arpeggio one note too low. From note 5 of its own row, 3 steps up is 570.
         EXPECT_EQ(t[0].period, 678);
         EXPECT_EQ(t[1].frequency, r.freq(570));
         EXPECT_EQ(t[2].frequency, r.freq(678));
     }},
    {"after an arpeggio its last frequency sounds on",
     {{1, 428, 0, 0x37}, {0, 0, 0, 0}},
     [](const Ticks& t, const MusicRig& r) {
         EXPECT_EQ(t[6].frequency, r.freq(285));
         EXPECT_EQ(t[11].frequency, r.freq(285));
     }},
    {"slide up and down stop at Min and Max",
     {{1, 428, 1, 0x10}, {0, 0, 1, 0x60}, {0, 0, 2, 0xFF}},
     [](const Ticks& t, const MusicRig& r) {
         // Slides act on the five ticks after the row tick, so tick 0 still shows 428 and tick 5
         // shows 428 - 5 * 16 = 348.
         EXPECT_EQ(periods(t, 0, 5), (std::vector<int>{428, 412, 396, 380, 364, 348}));
         EXPECT_EQ(t[5].frequency, r.freq(348));
         // From 348 in steps of 96: the third would give 60 and is held at 113. The slide down
         // then adds 255 a tick, and its third step, 878, is held at 856.
         EXPECT_EQ(periods(t, 7, 9), (std::vector<int>{252, 156, 113}));
         EXPECT_EQ(periods(t, 13, 15), (std::vector<int>{368, 623, 856}));
     }},
    {"tone portamento 05h then 00h slides by 5 on both rows",
     {{1, 428, 0, 0}, {0, 214, 3, 5}, {0, 0, 3, 0}},
     [](const Ticks& t, const MusicRig& r) {
         EXPECT_EQ(t[6].period, 428);  // the note only set the target
         // Five steps of 5 take 428 to 403. The next row's parameter 0 brings back the remembered
         // 5, for another 25.
         EXPECT_EQ(t[11].period, 403);
         EXPECT_EQ(t[12].param, 5);
         EXPECT_EQ(t[17].period, 378);
         EXPECT_EQ(t[17].frequency, r.freq(378));
     }},
    {"tone portamento stops at its target",
     {{1, 240, 0, 0}, {0, 226, 3, 0x20}},
     [](const Ticks& t, const MusicRig&) {
         // One step of 32 would go from 240 to 208, past the target, so the period lands on 226
         // and stays.
         EXPECT_EQ(periods(t, 7, 8), (std::vector<int>{226, 226}));
     }},
    {"vibrato A5h, 00h, B0h: speed 10 depth 5, again, speed 11 depth 5",
     {{1, 428, 4, 0xA5}, {0, 0, 4, 0}, {0, 0, 4, 0xB0}},
     [](const Ticks& t, const MusicRig&) {
         // Speed and depth are remembered apart: in B0h only the depth is 0, so the old 5 is put
         // in and the parameter becomes B5h. The speed is kept in the high nibble, the depth as a
         // plain number.
         EXPECT_EQ(t[0].param, 0xA5);
         EXPECT_EQ(t[6].param, 0xA5);
         EXPECT_EQ(t[12].param, 0xB5);
         EXPECT_EQ(t[12].vibrato_speed, 0xB0);
         EXPECT_EQ(t[12].vibrato_depth, 5);
     }},
    {"vibrato of depth 15 bends by 29 at the peak, pitch up first, period kept",
     {{1, 428, 4, 0x8F}},
     [](const Ticks& t, const MusicRig& r) {
         // Each tick first moves the position by 4 times the speed, here 32, and then reads the
         // table at a quarter of it. Entry 8 is 180, and 180 * 15 / 128 gives 21; entry 16 is 255
         // and gives 29.
         EXPECT_EQ(t[1].frequency, r.freq(428 - 21));
         EXPECT_EQ(t[2].frequency, r.freq(428 - 29));
         EXPECT_EQ(t[2].period, 428);
         EXPECT_EQ(t[2].vibrato_position, 64);
     }},
    {"vibrato and volume slide with the remembered speed and depth",
     {{1, 428, 4, 0x83}, {0, 0, 6, 0x20}},
     [](const Ticks& t, const MusicRig& r) {
         EXPECT_EQ(volumes(t, 7, 8), (std::vector<int>{34, 36}));
         // Five ticks of the first row and one of the second make six moves of 32; the row tick
         // makes none. Position 192 is in the second half of the wave, where the bend is added to
         // the period.
         EXPECT_EQ(t[7].vibrato_position, 6 * 32 % 256);
         EXPECT_EQ(t[7].frequency, r.freq(428 + ((255 * 3) >> 7)));
     }},
    {"tone portamento and volume slide count both nibbles",
     {{1, 428, 0, 0}, {0, 214, 3, 4}, {0, 0, 5, 0x21}},
     [](const Ticks& t, const MusicRig&) {
         // The up nibble 2 less the down nibble 1 gives +1 a tick. The portamento goes on at its
         // remembered 4: five steps in the row before and one by tick 13.
         EXPECT_EQ(volumes(t, 13, 14), (std::vector<int>{33, 34}));
         EXPECT_EQ(t[13].period, 428 - 5 * 4 - 4);
     }},
    {"volume slide up, down and clamped",
     {{1, 428, 0xA, 0x21}, {0, 0, 0xA, 0x0F}, {0, 0, 0xC, 62}, {0, 0, 0xA, 0xF0}},
     [](const Ticks& t, const MusicRig&) {
         // Here the up nibble alone counts when both are set: 21h adds 2 a tick. From 42, steps of
         // 15 down give 27, 12 and then 0 instead of -3, and 62 + 15 is held at 63.
         EXPECT_EQ(volumes(t, 0, 5), (std::vector<int>{32, 34, 36, 38, 40, 42}));
         EXPECT_EQ(volumes(t, 7, 9), (std::vector<int>{27, 12, 0}));
         EXPECT_EQ(volumes(t, 18, 19), (std::vector<int>{62, 63}));
     }},
    {"set volume 40h and 99h give 63",
     {{1, 428, 0xC, 0x40}, {0, 0, 0xC, 0x99}, {0, 0, 0xC, 0x20}},
     [](const Ticks& t, const MusicRig&) {
         EXPECT_EQ(t[0].volume, 63);
         EXPECT_EQ(t[6].volume, 63);
         EXPECT_EQ(t[12].volume, 32);
     }},
    {"fine slide up E1F from 120 ends at Min on the row tick",
     {{1, 120, 0, 0}, {0, 0, 0xE, 0x1F}},
     [](const Ticks& t, const MusicRig& r) {
         // Fine slides act once, on the row tick itself: 120 - 15 = 105 is held at 113 there.
         EXPECT_EQ(t[6].period, 113);
         EXPECT_EQ(t[6].frequency, r.freq(113));
     }},
    {"fine slide down E2F stops at Max; fine volume EA, EB",
     {{1, 850, 0xE, 0x2F}, {0, 0, 0xE, 0xA9}, {0, 0, 0xE, 0xB4}},
     [](const Ticks& t, const MusicRig&) {
         // 850 + 15 = 865 is held at 856. The volume goes from the sample's 32 up by 9 to 41, then
         // down by 4 to 37.
         EXPECT_EQ(t[0].period, 856);
         EXPECT_EQ(t[6].volume, 41);
         EXPECT_EQ(t[12].volume, 37);
     }},
    {"sample offset 20h on a 4096-byte sample gives 4095",
     {{1, 428, 9, 0x20}, {0, 0, 9, 0x08}},
     [](const Ticks& t, const MusicRig&) {
         // The parameter counts 256 bytes: 20h means 8192, past the end, and becomes the last
         // byte's position, while 08h gives 2048.
         EXPECT_EQ(t[0].sample_offset, 4095);
         EXPECT_EQ(t[6].sample_offset, 2048);
     }},
    {"note cut EC3 silences on tick 3, the volume stays",
     {{1, 428, 0xE, 0xC3}},
     [](const Ticks& t, const MusicRig& r) {
         EXPECT_EQ(t[2].frequency, r.freq(428));
         EXPECT_EQ(t[3].frequency, 0);
         EXPECT_EQ(t[3].period, 0);
         EXPECT_EQ(t[3].volume, 32);
     }},
    {"retrigger E93 restarts on tick 3 only",
     {{1, 428, 0xE, 0x93}},
     [](const Ticks& t, const MusicRig&) {
         std::vector<int> triggers;
         for (const ChannelState& ch : t) triggers.push_back(ch.trigger);
         // The 2 on tick 0 comes from the note and the one on tick 3 from the effect. Between them
         // the trigger falls back to 0, so a state shows only its own tick's start.
         EXPECT_EQ(triggers, (std::vector<int>{2, 0, 0, 2, 0, 0}));
     }},
    {"note delay ED2 holds the note until tick 2",
     {{1, 428, 0xE, 0xD2}},
     [](const Ticks& t, const MusicRig& r) {
         EXPECT_EQ(t[0].trigger, music::TRIGGER_NONE);
         // The period is held back along with the trigger: before tick 2 the channel shows nothing
         // of the new note.
         EXPECT_EQ(t[0].period, 0);
         EXPECT_EQ(t[1].trigger, music::TRIGGER_NONE);
         EXPECT_EQ(t[2].trigger, music::TRIGGER_NOTE);
         EXPECT_EQ(t[2].frequency, r.freq(428));
     }},
    {"note delay ED7 at speed 6 never plays; ED0 plays at once",
     {{1, 428, 0xE, 0xD7}, {1, 214, 0xE, 0xD0}},
     [](const Ticks& t, const MusicRig&) {
         // A row at speed 6 has ticks 0 to 5, so the wait for tick 7 never ends, and the note
         // isn't carried into the next row.
         for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i].trigger, music::TRIGGER_NONE) << i;
         EXPECT_EQ(t[6].trigger, music::TRIGGER_NOTE);
         EXPECT_EQ(t[6].period, 214);
     }},
    {"note delay in a cell without a note restarts the last note",
     {{1, 428, 0, 0}, {0, 0, 1, 0x60}, {0, 0, 0xE, 0xD2}},
     [](const Ticks& t, const MusicRig&) {
         // The slide has moved the period to 113, but the delayed restart takes the period of the
         // note as it was played, 428.
         EXPECT_EQ(t[12].period, 113);
         EXPECT_EQ(t[14].trigger, music::TRIGGER_NOTE);
         EXPECT_EQ(t[14].period, 428);
     }},
    {"slides from a cut note: up jumps to Min, down stays silent below 108",
     {{1, 428, 0xE, 0xC1}, {0, 0, 2, 5}, {0, 0, 0xE, 0xC1}, {0, 0, 1, 1}},
     [](const Ticks& t, const MusicRig&) {
         // The cut leaves period 0, so the slide down counts up from there to 5. Periods below 108
         // sound as frequency 0. The slide up from 0 falls below the lower limit at once and is
         // lifted to 113, which makes the channel audible again.
         EXPECT_EQ(t[7].period, 5);
         EXPECT_EQ(t[7].frequency, 0);
         EXPECT_EQ(t[19].period, 113);
     }},
};

// A fresh rig for each case, since remembered parameters would otherwise leak from one into the
// next.
TEST(Effects, Table) {
    for (const EffectCase& c : CASES) {
        SCOPED_TRACE(c.name);
        MusicRig r;
        ModuleWriter w;
        w.sample(1, 4096).volume = 32;
        // Finetunes are stored as signed nibbles: 8 to 15 stand for -8 to -1.
        w.sample(2, 4096).finetune = 14;  // -2
        w.sample(3, 4096).finetune = 8;   // -8
        for (size_t row = 0; row < c.rows.size(); ++row) {
            const Cell& cell = c.rows[row];
            w.cell(0, static_cast<int>(row), 0, cell.sample, cell.period, cell.effect, cell.param);
        }
        r.load(w);
        const int ticks = c.ticks ? c.ticks : 6 * static_cast<int>(c.rows.size());
        c.check(r.step_ticks(ticks), r);
    }
}

// What effects do to the song position and the tick clock.
TEST(Effects, SteerTheSong) {
    // A pattern break reads its parameter as two decimal digits, tens * 10 + ones, without
    // refusing digits above 9: 0Ah is 10, and 5Fh is 65, held at 63 like 64h. Row 64 means that
    // the pattern is done and the next row comes from the new position.
    struct Case {
        int effect, param;
        std::function<void(const music::PlayerState&)> check;
    } cases[] = {
        {0xD, 0x64, [](const music::PlayerState& p) { EXPECT_EQ(p.break_row, 63); }},
        {0xD, 0x0A, [](const music::PlayerState& p) { EXPECT_EQ(p.break_row, 10); }},
        {0xD, 0x5F, [](const music::PlayerState& p) { EXPECT_EQ(p.break_row, 63); }},
        {0xD, 0x16, [](const music::PlayerState& p) { EXPECT_EQ(p.row, 64); }},
        {0xB, 0x05,
         [](const music::PlayerState& p) {
             EXPECT_EQ(p.order_position, 5);
             EXPECT_EQ(p.row, 64);
             EXPECT_EQ(p.break_row, 0);
         }},
        {0xF, 0x1F,
         [](const music::PlayerState& p) {
             // Parameters below 20h set the speed, with 0 ignored, and those from 20h on the
             // tempo. Ticks a second are 2 * tempo / 5 in whole numbers, and the step is that many
             // thousandths of 2^32: tempo 32 gives 12 and not 12.8, so 51539607.
             EXPECT_EQ(p.speed, 31);
             EXPECT_EQ(p.tick_countdown, 31);
         }},
        {0xF, 0x00, [](const music::PlayerState& p) { EXPECT_EQ(p.speed, 6); }},
        {0xF, 0x20, [](const music::PlayerState& p) { EXPECT_EQ(p.tick_step, 51539607u); }},
        {0xF, 0x7D, [](const music::PlayerState& p) { EXPECT_EQ(p.tick_step, 214748364u); }},
        {0xF, 0x96, [](const music::PlayerState& p) { EXPECT_EQ(p.tick_step, 257698037u); }},
        {0xF, 0xFF, [](const music::PlayerState& p) { EXPECT_EQ(p.tick_step, 438086664u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.effect << " " << c.param);
        MusicRig r;
        ModuleWriter w;
        // Put in channel 3 to show that effects on the whole song work from other channels than
        // the first. One tick is enough, as they act on the row tick.
        w.cell(0, 0, 3, 0, 0, c.effect, c.param);
        r.load(w);
        r.step_ticks(1);
        c.check(r.m.player);
    }
}

TEST(Effects, RememberedParametersSurviveASongSwitch) {
    MusicRig r;
    ModuleWriter w;
    w.sample(1, 100);
    w.cell(0, 0, 0, 1, 428, 3, 0x07);
    w.cell(0, 1, 0, 0, 0, 4, 0x93);
    r.load(w);
    // Six ticks for the first row and one for the second, whose row tick already stores the
    // vibrato's speed and depth.
    r.step_ticks(7);
    music::free_song(r.m);
    music::init_card(r.m, music_test::CARD_PORT);
    r.load(ModuleWriter{});
    EXPECT_EQ(r.m.channels[0].porta_speed, 7);
    EXPECT_EQ(r.m.channels[0].vibrato_speed, 0x90);
    EXPECT_EQ(r.m.channels[0].vibrato_depth, 3);
    // The player itself does start afresh: row 64 is its state before the first tick of a newly
    // loaded song.
    EXPECT_EQ(r.m.player.row, 64);
}

TEST(Tables, PeriodsNotesAndVibrato) {
    // The first index is the finetune nibble, the second the note from 0 to 35. Finetune 7 at note
    // 35 has the period 108, the limit below which the slide case above expects silence.
    EXPECT_EQ(music::PERIOD_TABLE[8][10], 504);
    EXPECT_EQ(music::PERIOD_TABLE[13][17], 338);
    EXPECT_EQ(music::PERIOD_TABLE[7][35], 108);
    EXPECT_EQ(music::PERIOD_TABLE[8][0], 907);
    // A period between two notes counts as the lower one: 809 is still note 0, and 808 begins note
    // 1. Periods beyond either end give the note at that end.
    const std::pair<int, int> notes[] = {{856, 0}, {809, 0},  {808, 1},  {763, 1},  {762, 2},
                                         {721, 2}, {121, 33}, {120, 34}, {114, 34}, {113, 35},
                                         {0, 35},  {857, 0},  {907, 0}};
    for (auto [period, note] : notes) EXPECT_EQ(music::note_index(period), note) << period;
    // The table rises through a quarter of a sine in 16 entries: the peak of 255 is at 16, and
    // halfway there is 255 * sin 45 degrees, 180.
    EXPECT_EQ(music::VIBRATO_TABLE[16], 255);
    EXPECT_EQ(music::VIBRATO_TABLE[8], 180);
}

}  // namespace
