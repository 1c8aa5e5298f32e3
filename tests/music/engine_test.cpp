// The playback engine: the tick clock on the timer interrupt, the order list, rows and cells.
#include <gtest/gtest.h>

#include "tests/music/music_rig.h"

namespace {

using music_test::ModuleWriter;
using music_test::MusicRig;

constexpr int SPEED = 6;

// Each pattern p plays sample p + 1 on channel 0 in its row 0 and breaks at once, so every row
// tick fetches the next order position.
ModuleWriter breaking_song(int patterns) {
    ModuleWriter w;
    for (int p = 0; p < patterns; ++p) {
        w.orders[p] = static_cast<uint8_t>(p);
        w.cell(p, 0, 0, p + 1, 428, 0x0D, 0);
        w.sample(p + 1, 64);
    }
    return w;
}

std::vector<int> samples_of_rows(MusicRig& r, int rows) {
    std::vector<int> seen;
    for (int i = 0; i < rows; ++i) seen.push_back(r.step_ticks(SPEED)[0].sample);
    return seen;
}

TEST(Engine, PlaysTheOrderListAndGoesOnAtTheRestartPosition) {
    struct Case {
        uint8_t restart;
        std::vector<int> samples;
    } cases[] = {
        {127, {1, 2, 3, 1, 2, 3, 1}},  // 120 or more: back to 0
        {1, {1, 2, 3, 2, 3, 2, 3}},
        {119, {1, 2, 3, 1, 1, 1, 1}},  // below 120, not compared with the length: order 119 is 0
    };
    for (const Case& c : cases) {
        MusicRig r;
        ModuleWriter w = breaking_song(3);
        w.song_length = 3;
        w.restart_position = c.restart;
        r.load(w);
        EXPECT_EQ(samples_of_rows(r, 7), c.samples) << int{c.restart};
    }
}

TEST(Engine, ASongLengthAbove128PlaysThe128Orders) {
    MusicRig r;
    ModuleWriter w = breaking_song(2);
    w.song_length = 200;
    for (int i = 0; i < 128; ++i) w.orders[i] = static_cast<uint8_t>(i % 2);
    r.load(w);
    samples_of_rows(r, 128);
    EXPECT_EQ(r.m.player.order_position, 128);
    EXPECT_EQ(samples_of_rows(r, 2), (std::vector<int>{1, 2}));  // restart 127 goes to 0
}

TEST(Engine, PatternBreakStartsTheNextPatternAtItsRow) {
    MusicRig r;
    ModuleWriter w;
    w.song_length = 2;
    w.orders[1] = 1;
    w.cell(0, 0, 0, 0, 0, 0x0D, 0x16);
    w.cell(1, 0, 0, 4, 428);
    w.cell(1, 16, 0, 5, 428);
    w.sample(4, 64);
    w.sample(5, 64);
    r.load(w);
    r.step_ticks(SPEED);
    EXPECT_EQ(r.m.player.break_row, 16);
    const auto row = r.step_ticks(1);
    EXPECT_EQ(row[0].sample, 5);
    EXPECT_EQ(r.m.player.row, 17);
    EXPECT_EQ(r.m.player.row_offset, 2048u + 17 * 32);
    EXPECT_EQ(r.m.player.break_row, 0);
}

TEST(Engine, TakesOverCellsAsTheRowStepSays) {
    MusicRig r;
    ModuleWriter w;
    auto& looped = w.sample(1, 1000);
    looped.volume = 40;
    looped.finetune = 8;
    looped.loop_start_words = 100;
    looped.loop_length_words = 150;
    w.sample(2, 800).volume = 64;
    w.cell(0, 0, 0, 1, 428);          // a note with a looping sample
    w.cell(0, 1, 0, 0, 214, 3, 0);    // tone portamento: the note only sets the target
    w.cell(0, 2, 0, 1, 0, 0x0C, 20);  // the same sample, no note: volume back, no restart
    w.cell(0, 3, 0, 2, 214, 3, 0);    // a new sample under tone portamento
    w.cell(0, 4, 0, 40, 0);           // a sample number beyond the 31 slots: no sample
    r.load(w);
    const auto t = r.step_ticks(5 * SPEED);

    EXPECT_EQ(t[0].trigger, music::TRIGGER_NOTE);
    EXPECT_EQ(t[0].period, 453);  // note 428 in finetune row 8
    EXPECT_EQ(t[0].frequency, r.freq(453));
    EXPECT_EQ(t[0].volume, 40);
    EXPECT_EQ(t[0].voice_mode, 8);
    EXPECT_EQ(t[0].end_offset, 500);  // the loop's end
    EXPECT_EQ(t[0].start_address, 0u);

    EXPECT_EQ(t[6].trigger, music::TRIGGER_NONE);
    EXPECT_EQ(t[6].period, 453);
    EXPECT_EQ(t[6].target_period, 226);

    EXPECT_EQ(t[12].trigger, music::TRIGGER_SAMPLE);
    EXPECT_EQ(t[12].volume, 20);
    EXPECT_EQ(t[12].tick_start_volume, 40);
    EXPECT_EQ(t[12].frequency, r.freq(t[11].period));  // effect 0Ch resets it from period
    EXPECT_EQ(t[12].previous_sample, 1);

    EXPECT_EQ(t[18].trigger, music::TRIGGER_SAMPLE);
    EXPECT_EQ(t[18].sample, 2);
    EXPECT_EQ(t[18].previous_sample, 1);
    EXPECT_EQ(t[18].volume, 63);  // 64 plays as 63
    EXPECT_EQ(t[18].voice_mode, 0);
    EXPECT_EQ(t[18].end_offset, 800);
    EXPECT_EQ(t[18].start_address, 1001u);

    EXPECT_EQ(t[24].trigger, music::TRIGGER_NONE);
    EXPECT_EQ(t[24].sample, 2);
}

TEST(Engine, ReadsTheFirstRowOnThe21stInterruptAndProgramsVoicesFourLater) {
    MusicRig r;
    ModuleWriter w;
    w.sample(1, 100);
    w.cell(0, 0, 0, 1, 428);
    r.load(w);
    music::start_playback(r.m);
    EXPECT_EQ(r.pc.timer_divisor(), 1193);
    EXPECT_EQ(r.rec->events.back(), "mix=01");
    const size_t from = r.rec->events.size();

    r.run_interrupts(20);
    EXPECT_EQ(r.m.channels[0].sample, 0);
    r.run_interrupts(1);
    EXPECT_EQ(r.m.channels[0].sample, 1);
    r.run_interrupts(3);
    EXPECT_EQ(r.rec->events.size(), from);
    r.run_interrupts(1);
    EXPECT_EQ(r.rec->voice_events(0, from).front(), "00=03");
    EXPECT_EQ(r.m.channels[0].trigger, music::TRIGGER_NONE);

    // the next tick comes on the 41st interrupt, its voice update on the 45th
    const size_t after_first = r.rec->events.size();
    r.run_interrupts(15);
    EXPECT_EQ(r.m.player.tick_countdown, SPEED);
    r.run_interrupts(1);
    EXPECT_EQ(r.m.player.tick_countdown, SPEED - 1);
    r.run_interrupts(3);
    EXPECT_EQ(r.rec->events.size(), after_first);
    r.run_interrupts(1);
    EXPECT_GT(r.rec->events.size(), after_first);
}

TEST(Engine, ChainsToTheSystemClockEvery55thInterrupt) {
    MusicRig r;
    r.load(ModuleWriter{});
    const uint32_t ticks = r.pc.bios_ticks();
    music::start_playback(r.m);
    r.run_interrupts(54);
    EXPECT_EQ(r.pc.bios_ticks(), ticks);
    r.run_interrupts(1);
    EXPECT_EQ(r.pc.bios_ticks(), ticks + 1);
    r.run_interrupts(110);
    EXPECT_EQ(r.pc.bios_ticks(), ticks + 3);
}

TEST(Engine, StopGivesTheTimerBackAndSilencesTwentyVoices) {
    MusicRig r;
    r.load(ModuleWriter{});
    const platform::InterruptVector system = r.pc.timer_vector();
    music::start_playback(r.m);
    EXPECT_NE(r.pc.timer_vector(), system);
    const size_t from = r.rec->events.size();
    music::stop_playback(r.m);
    EXPECT_EQ(r.pc.timer_vector(), system);
    EXPECT_NE(r.pc.timer_divisor(), 1193);
    EXPECT_EQ(r.rec->events[from], "mix=03");
    EXPECT_EQ(r.rec->voice_events(19, from), (std::vector<std::string>{"00=03", "0D=03"}));
    EXPECT_EQ(r.rec->voice_events(0, from), (std::vector<std::string>{"00=03", "0D=03"}));
    EXPECT_TRUE(r.rec->voice_events(20, from).empty());
}

TEST(Engine, ASongThatDidNotLoadIsNeverRead) {
    MusicRig r;
    music::load_song(r.m, "kor004.dat", 0);  // no such file
    music::start_playback(r.m);
    const size_t from = r.rec->events.size();
    r.run_interrupts(200);
    EXPECT_EQ(r.m.channels[0].sample, 0);
    // the voice updates still send volume entry 0 and frequency 0
    const auto v0 = r.rec->voice_events(0, from);
    ASSERT_GE(v0.size(), 3u);
    EXPECT_EQ(v0[0], "0D=03");
    EXPECT_EQ(v0[1], "09=4E20");
    EXPECT_EQ(v0[2], "01=0000");
}

TEST(Engine, AfterASongSwitchTheFirstNoteWritesTheNewSamplesEnds) {
    MusicRig r;
    ModuleWriter first, second;
    first.sample(1, 5000);
    first.cell(0, 0, 0, 1, 428);
    second.sample(1, 3000);
    second.cell(0, 0, 0, 1, 428);
    uint32_t offset = 0;
    r.write_file(music_test::two_songs(first.bytes(), second.bytes(), offset));
    music::load_song(r.m, "kor004.dat", 0);
    music::start_playback(r.m);
    r.run_interrupts(25);
    music::switch_song(r.m, offset);
    const size_t from = r.rec->events.size();
    r.run_interrupts(25);
    const auto v0 = r.rec->voice_events(0, from);
    char end_low[16];
    std::snprintf(end_low, sizeof end_low, "05=%04X", music::address_low(3000));
    EXPECT_NE(std::find(v0.begin(), v0.end(), end_low), v0.end());
}

TEST(Engine, SwitchingSongsReloadsAndRestarts) {
    MusicRig r;
    ModuleWriter first, second;
    first.sample(1, 500);
    first.cell(0, 0, 0, 0, 0, 0x0D, 0x32);  // a break pending into the next song
    second.sample(2, 300, 9);
    second.cell(0, 32, 1, 2, 428);
    uint32_t offset = 0;
    r.write_file(music_test::two_songs(first.bytes(), second.bytes(), offset));

    music::load_song(r.m, "kor004.dat", 0);
    music::start_playback(r.m);
    r.run_interrupts(21);
    EXPECT_EQ(r.m.player.break_row, 32);
    music::switch_song(r.m, offset);
    EXPECT_EQ(r.m.song.status, music::LOAD_OK);
    EXPECT_EQ(r.m.song.samples[1].dram_start, 0u);
    EXPECT_EQ(r.pc.timer_divisor(), 1193);
    r.run_interrupts(21);
    EXPECT_EQ(r.m.channels[1].sample, 2);  // the first pattern started at the pending row 32
    music::stop_playback(r.m);
    music::free_song(r.m);
    EXPECT_EQ(r.m.song.patterns, nullptr);

    r.m.available = false;  // without a card the song keys do nothing
    music::switch_song(r.m, 0);
    EXPECT_EQ(r.m.song.patterns, nullptr);
}

}  // namespace
