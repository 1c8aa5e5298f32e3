// The voice update, as the register writes it makes.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/music/music_rig.h"

namespace {

using music::ChannelState;
using music_test::MusicRig;
using Events = std::vector<std::string>;

// Formats a 16-bit write as the recorder does, in upper-case hex: register 1 and value 276 give
// 01=0114.
std::string w16(int reg, int value) {
    char b[16];
    std::snprintf(b, sizeof b, "%02X=%04X", reg, value);
    return b;
}

// A card address written to a register pair.
Events address(int reg, uint32_t a) {
    return {w16(reg, music::address_high(a)), w16(reg + 1, music::address_low(a))};
}

Events join(std::initializer_list<Events> parts) {
    Events out;
    for (const Events& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Events QUIET = {"0D=03", "09=4E20", "01=0000"};  // a channel with nothing to do

// A channel in the middle of a song. The loop runs from 200 to 200 + 300 = 500, the sample's end.
// Both volumes are 63, so the volume is written directly (09=DF80) without a ramp, and frequency
// 276 is written as 01=0114. The trigger and the sample offset are left for each test to set.
ChannelState playing(uint8_t sample, uint8_t previous, uint32_t start) {
    ChannelState ch;
    ch.sample = sample;
    ch.previous_sample = previous;
    ch.start_address = start;
    ch.end_offset = 500;
    ch.loop_start = 200;
    ch.loop_length = 300;
    ch.voice_mode = 8;
    ch.volume = ch.tick_start_volume = 63;
    ch.frequency = 276;
    ch.ends_on_card = true;
    return ch;
}

struct VoiceRig : MusicRig {
    Events update() {
        // Marks where this update's events begin, so that what the rig's setup or an earlier
        // update wrote is left out. Tests pass the same mark on to look at other voices.
        from = rec->events.size();
        music::update_voices(m);
        return rec->voice_events(0, from);
    }
    size_t from = 0;
};

TEST(Voices, ANewNoteWithANewSampleIsPlacedThenStartedInPassTwo) {
    VoiceRig r;
    r.m.channels[0] = playing(2, 1, 1001);
    r.m.channels[0].trigger = music::TRIGGER_NOTE;
    // The voice is stopped before it is moved. The end is 1001 + 500 = 1501 and the loop start
    // 1001 + 200 = 1201. The second 00=03 keeps it stopped while volume and frequency are set, and
    // only 00=08, the channel's voice mode, starts it.
    const Events expected = join({{"00=03", "delay"},
                                  address(0x0A, 1001),
                                  {"delay"},
                                  address(0x04, 1501),
                                  address(0x02, 1201),
                                  {"00=03", "0D=03", "09=DF80", "01=0114", "00=08", "delay"}});
    EXPECT_EQ(r.update(), expected);
    EXPECT_EQ(r.rec->voice_events(5, r.from), QUIET);
    for (const ChannelState& ch : r.m.channels) {
        // The update uses up triggers and offsets on all channels; one left behind would act again
        // at the next update.
        EXPECT_EQ(ch.trigger, music::TRIGGER_NONE);
        EXPECT_EQ(ch.sample_offset, 0);
    }
}

TEST(Voices, ANewNoteWithTheSameSampleKeepsTheEndAndLoopOnTheCard) {
    VoiceRig r;
    r.m.channels[0] = playing(2, 2, 1001);
    r.m.channels[0].trigger = music::TRIGGER_NOTE;
    r.m.channels[0].sample_offset = 0x100;
    r.m.channels[0].voice_mode = 0;
    // Only the position is written, at 1001 + 256 = 1257. The sample offset moves where the note
    // begins, not the end or the loop, so registers 02 to 05 stay as they are.
    const Events expected = join({{"00=03", "delay"},
                                  address(0x0A, 1001 + 0x100),
                                  {"delay", "0D=03", "09=DF80", "01=0114", "00=00", "delay"}});
    EXPECT_EQ(r.update(), expected);
}

TEST(Voices, NotesOfOneTickStartTogetherAfterEveryVoiceIsSet) {
    VoiceRig r;
    for (int k : {0, 3, 7}) {
        r.m.channels[k] = playing(1, 1, 0);
        r.m.channels[k].trigger = music::TRIGGER_NOTE;
    }
    r.update();
    // Voice 7 is the highest one triggered, and its frequency is the last thing set before the
    // starts. A start found earlier would mean that the notes do not begin together.
    const long last_frequency = r.rec->find("v7 01=0114", r.from);
    ASSERT_GE(last_frequency, 0);
    for (const char* start : {"v0 00=08", "v3 00=08", "v7 00=08"}) {
        const long at = r.rec->find(start, r.from);
        EXPECT_GT(at, last_frequency) << start;
    }
}

TEST(Voices, VolumeGoesDirectlyOrAsARamp) {
    // A ramp takes the high bytes of the two volumes, 4E of 4E20 for 0 and DF of DF80 for 63, with
    // the lower one first in both directions. Only the control differs: 0D=00 goes up, 0D=40 down.
    // A step of one, or none, is written directly.
    struct Case {
        uint8_t from, to;
        Events writes;
    } cases[] = {
        {0, 63, {"0D=03", "07=4E", "08=DF", "0D=00"}},
        {63, 0, {"0D=03", "07=4E", "08=DF", "0D=40"}},
        {29, 30, {"0D=03", "09=D0C0"}},
        {40, 40, {"0D=03", "09=D550"}},
    };
    for (const Case& c : cases) {
        VoiceRig r;
        r.m.channels[0].tick_start_volume = c.from;
        r.m.channels[0].volume = c.to;
        Events expected = c.writes;
        expected.push_back("01=0000");
        EXPECT_EQ(r.update(), expected) << int{c.from} << " to " << int{c.to};
    }
}

TEST(Voices, ANewSampleWithoutANoteGoesOnAtTheSamePlace) {
    struct Case {
        uint16_t end_offset, sample_offset;
        uint32_t continues_at;
    } cases[] = {
        {4000, 0, 3000},       // byte 3000 of the old sample
        {2000, 0, 1999},       // kept inside the new sample
        {4000, 0x100, 0x100},  // an offset of the same row wins
    };
    for (const Case& c : cases) {
        VoiceRig r;
        // Sample numbers count from 1, so the channel's previous sample 1 is entry 0. Its start is
        // taken off the voice's address to find how far it had played.
        r.m.song.samples[0].dram_start = 500;
        ChannelState& ch = r.m.channels[0];
        ch = playing(2, 1, 5000);
        ch.trigger = music::TRIGGER_SAMPLE;
        ch.end_offset = c.end_offset;
        ch.loop_start = 0;
        ch.voice_mode = 0;
        ch.sample_offset = c.sample_offset;
        const uint32_t voice_at = 500 + 3000;
        // The position read back from the card: 3500 gives 27 in the high word and 44 << 9 in the
        // low one. The nine fraction bits are all set, to show that they do not change the
        // resulting byte.
        r.rec->reads[{0, 0x8A}] = static_cast<uint16_t>(voice_at >> 7);
        r.rec->reads[{0, 0x8B}] = static_cast<uint16_t>((voice_at & 0x7F) << 9 | 0x1FF);
        // There is no 00=03 here: the voice is not stopped but carries on in the new sample. With
        // an end of 2000, place 3000 lies outside, so it goes on at the last byte, 5000 + 1999.
        const Events expected = join({address(0x0A, 5000 + c.continues_at),
                                      {"delay"},
                                      address(0x04, 5000 + c.end_offset),
                                      address(0x02, 5000),
                                      {"00=00", "delay", "0D=03", "09=DF80", "01=0114"}});
        EXPECT_EQ(r.update(), expected) << c.end_offset << " " << c.sample_offset;
    }
}

TEST(Voices, ASampleNumberWithoutANoteEqualToTheChannelsOnlySetsVolumeAndFrequency) {
    VoiceRig r;
    r.m.channels[0] = playing(3, 3, 0);
    r.m.channels[0].trigger = music::TRIGGER_SAMPLE;
    r.m.channels[0].sample_offset = 0x200;  // not applied either
    EXPECT_EQ(r.update(), (Events{"0D=03", "09=DF80", "01=0114"}));
}

TEST(Voices, ASampleOffsetWithoutANoteMovesThePlayingVoice) {
    VoiceRig r;
    r.m.channels[0] = playing(3, 3, 1000);
    // No trigger is set, so the offset alone moves the voice, to 1000 + 2048 = 3048, without a
    // stop or a start.
    r.m.channels[0].sample_offset = 0x0800;
    EXPECT_EQ(r.update(),
              join({address(0x0A, 1000 + 0x800), {"delay", "0D=03", "09=DF80", "01=0114"}}));
}

TEST(Voices, AFirstSampleWithoutANoteStartsAtItsBeginning) {
    VoiceRig r;
    r.m.channels[0] = playing(4, 0, 7000);
    r.m.channels[0].trigger = music::TRIGGER_SAMPLE;
    // Previous sample 0 means there is no old place to go on from. This read-back would give an
    // address above a million; the voice must be placed at 7000 all the same.
    r.rec->reads[{0, 0x8A}] = 0x1FFF;
    const Events placed = r.update();
    ASSERT_GE(placed.size(), 2u);
    EXPECT_EQ(Events(placed.begin(), placed.begin() + 2), address(0x0A, 7000));
}

}  // namespace
