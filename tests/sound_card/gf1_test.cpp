#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/sound_card/card_fixture.h"

using namespace sound_card_test;

namespace {

// Rising zero crossings per second of one side, from `skip` seconds on.
double pitch(const std::vector<int16_t>& stereo, double skip = 0.1) {
    const std::vector<int16_t> s = side(stereo, 0);
    const size_t from = static_cast<size_t>(skip * platform::AUDIO_RATE);
    int crossings = 0;
    for (size_t i = from + 1; i < s.size(); ++i) crossings += s[i - 1] < 0 && s[i] >= 0;
    return crossings / (static_cast<double>(s.size() - from) / platform::AUDIO_RATE);
}

constexpr uint8_t PLAY_ONCE = 0, LOOP = 8;

}  // namespace

TEST(Gf1, LoopingVoiceHasThePitchOfItsFrequencyWord) {
    // A 32-byte sine, its first byte stored again after the end, looped: FC x 30.30 / 32 Hz.
    for (uint16_t fc : {138, 276, 552, 1094, 4000}) {
        SCOPED_TRACE(fc);
        Card c;
        std::vector<int8_t> wave = sine(32);
        wave.push_back(wave[0]);
        c.load(0x10000, wave);
        c.play(0, 0x10000, 0x10000, 0x10020, LOOP, fc);
        const double expected = fc * 30.30 / 32;
        EXPECT_NEAR(expected, pitch(c.render(1.1)), 1.5);
        EXPECT_EQ(0, c.read8(0, 0x80) & 1);  // still running
    }
}

TEST(Gf1, PlayOnceStopsAtItsEnd) {
    Card c;
    std::vector<int8_t> wave;
    for (int i = 0; i < 150; ++i) {
        auto s = sine(32);
        wave.insert(wave.end(), s.begin(), s.end());
    }
    c.load(0x200, wave);
    // FC 1584 is one sample a frame, so the 4800 bytes last 0.1 s.
    c.play(5, 0x200, 0x200, 0x200 + 4800, PLAY_ONCE, 1584);
    const auto left = side(c.render(0.4), 0);
    EXPECT_GT(peak(left, 0, 4700), 5000);
    EXPECT_LE(peak(left, 6000), 50);     // only the high-pass's tail of the last sample
    EXPECT_EQ(1, c.read8(5, 0x80) & 1);  // the chip set "stopped"
    EXPECT_EQ(music::address_high(0x200 + 4800), c.read16(5, 0x8A));
    EXPECT_EQ(music::address_low(0x200 + 4800), c.read16(5, 0x8B));
}

TEST(Gf1, LoopsKeepTheOvershoot) {
    // 1000 frames of about 3.3 bytes each over the loop from 100 to 110: where the read-back
    // position is, and whether the voice still runs, for each way of playing.
    struct Case {
        const char* what;
        uint8_t control;
        uint32_t from;
        double (*expected)(double travel);  // position after that many bytes of travel
        uint8_t direction_and_stop;         // bits 6 and 0 of the voice control afterwards
    };
    const Case cases[] = {
        {"forward loop", LOOP, 100, [](double d) { return 100 + std::fmod(d, 10.0); }, 0x00},
        {"backward loop", LOOP | 0x40, 110, [](double d) { return 110 - std::fmod(d, 10.0); },
         0x40},
        {"bidirectional", LOOP | 0x10, 100,
         [](double d) {
             const double t = std::fmod(d, 20.0);
             return t < 10 ? 100 + t : 120 - t;
         },
         0xFF},
        {"forward once", PLAY_ONCE, 100, [](double) { return 110.0; }, 0x01},
        {"backward once", 0x40, 110, [](double) { return 100.0; }, 0x41},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Card c;
        c.load(0, std::vector<int8_t>(200, 10));
        const uint16_t fc = 5227;
        c.play(0, k.from, 100, 110, k.control, fc);
        c.render(1000.0 / platform::AUDIO_RATE);
        const double travel = 1000 * (fc * 30.30 / 48000);
        const uint16_t low = c.read16(0, 0x8B);
        const double position = c.read16(0, 0x8A) * 128 + (low >> 9) + (low & 0x1FF) / 512.0;
        EXPECT_NEAR(k.expected(travel), position, 0.05);
        const uint8_t control = c.read8(0, 0x80);
        if (k.direction_and_stop != 0xFF) EXPECT_EQ(k.direction_and_stop, control & 0x41);
        else EXPECT_EQ(std::fmod(travel, 20.0) >= 10 ? 0x40 : 0x00, control & 0x41);
    }
}

TEST(Gf1, InterpolatesTowardTheByteAfterTheEnd) {
    // Half a byte a frame over a rising ramp: each frame moves the output by the same amount.
    Card c;
    std::vector<int8_t> ramp(64);
    for (int i = 0; i < 64; ++i) ramp[i] = static_cast<int8_t>(2 * i);
    c.load(0, ramp);
    c.play(0, 0, 0, 63, PLAY_ONCE, static_cast<uint16_t>(std::lround(0.5 * 48000 / 30.30)));
    const auto left = side(c.render(100.0 / platform::AUDIO_RATE), 0);
    const int step = left[21] - left[20];
    EXPECT_GT(step, 100);
    for (int i = 2; i < 100; ++i) EXPECT_NEAR(step, left[i] - left[i - 1], 25) << "frame " << i;

    // A loop of 4 bytes whose byte after the end is 120, not the loop start's 0.
    Card d;
    d.load(0, {0, 0, 0, 0, 120});
    d.play(0, 0, 0, 4, LOOP, static_cast<uint16_t>(std::lround(0.25 * 48000 / 30.30)));
    EXPECT_GT(peak(side(d.render(0.01), 0)), 50 * 113 / 2);
}

TEST(Gf1, RampsRunFromTheCurrentVolumeToTheirLimitAndStop) {
    // The ramp step comes every 1, 8, 64 or 512 chip frames of 617400 / 20 = 30870 Hz.
    struct Case {
        uint16_t from;
        uint8_t start, end, rate, control;
        uint16_t to;
        double seconds;  // how long the ramp takes
    };
    const Case cases[] = {
        {0x4000, 0x40, 0x50, 0x81, 0x00, 0x5000, 256 * 64 / 30870.0},  // up, step 1 / 64 frames
        {0x5000, 0x40, 0x50, 0x42, 0x40, 0x4000, 128 * 8 / 30870.0},   // down, step 2 / 8 frames
        {0x8000, 0x10, 0xF0, 0x3F, 0x00, 0xF000, 29 / 30870.0},        // up, 63 each frame
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rate);
        Card c;
        music::pick_voice(c.m, 2);
        music::write_reg16(c.m, 0x09, k.from);
        music::write_reg8(c.m, 0x06, k.rate);
        music::write_reg8(c.m, 0x07, k.start);
        music::write_reg8(c.m, 0x08, k.end);
        music::write_reg8(c.m, 0x0D, k.control);
        music::write_reg8(c.m, 0x0D, k.control);  // programs write it twice
        c.render(k.seconds * 0.5);
        const int halfway = (k.from + k.to) / 2;
        EXPECT_NEAR(halfway, c.read16(2, 0x89), std::abs(k.to - k.from) / 25);
        EXPECT_EQ(0, c.read8(2, 0x8D) & 1);
        c.render(k.seconds * 0.5 + 0.002);
        EXPECT_EQ(k.to, c.read16(2, 0x89));
        EXPECT_EQ(1, c.read8(2, 0x8D) & 1);
        c.render(0.01);
        EXPECT_EQ(k.to, c.read16(2, 0x89));  // it holds the limit
    }
}

TEST(Gf1, PanPositions) {
    // Peaks of a full-volume sine on the left and right: one side only at 0 and 15, equal at
    // the centre 7.
    auto peaks = [](uint8_t pan) {
        Card c;
        c.load(0, sine(32));
        c.play(0, 0, 0, 32, LOOP, 276, 0xFFF0, pan);
        const auto out = c.render(0.2);
        return std::pair{peak(side(out, 0)), peak(side(out, 1))};
    };
    const auto [left0, right0] = peaks(0);
    EXPECT_GT(left0, 10000);
    EXPECT_EQ(0, right0);
    const auto [left15, right15] = peaks(15);
    EXPECT_EQ(0, left15);
    EXPECT_EQ(left0, right15);
    const auto [left7, right7] = peaks(7);
    EXPECT_NEAR(left7, right7, 2);
    EXPECT_NEAR(left0 * 0.7071, left7, left0 * 0.01);  // constant power
}

TEST(Gf1, WhatMakesAVoiceSilent) {
    struct Case {
        const char* what;
        uint8_t voice, control, active;
        bool heard;
    };
    const Case cases[] = {
        {"playing", 0, LOOP, 0xD3, true},
        {"stopped", 0, 0x01 | LOOP, 0xD3, false},
        {"stop request", 0, 0x02 | LOOP, 0xD3, false},
        {"16-bit data", 0, 0x04 | LOOP, 0xD3, false},
        {"voice 19 of 20", 19, LOOP, 0xD3, true},
        {"voice 20 of 20", 20, LOOP, 0xD3, false},
        {"voice 31 of 32", 31, LOOP, 0xDF, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Card c;
        c.load(0, sine(32));
        music::write_reg8(c.m, 0x0E, k.active);
        c.play(k.voice, 0, 0, 32, k.control, 276);
        EXPECT_EQ(k.heard, peak(c.render(0.05)) > 1000);
    }
}

TEST(Gf1, MixControlAndResetSilenceTheOutput) {
    Card c;
    c.load(0, sine(32));
    c.play(0, 0, 0, 32, LOOP, 276);
    EXPECT_GT(peak(c.render(0.05)), 1000);
    music::write_mix_control(c.m, music::MIX_MUSIC_OFF);
    EXPECT_EQ(0, peak(c.render(0.05)));
    music::write_mix_control(c.m, music::MIX_MUSIC_ON);
    EXPECT_GT(peak(c.render(0.05)), 1000);
    music::write_reg8(c.m, 0x4C, 1);  // running, output stage off
    EXPECT_EQ(0, peak(c.render(0.05)));
    music::write_reg8(c.m, 0x4C, 0);  // held in reset: the voices are stopped too
    music::write_reg8(c.m, 0x4C, 7);
    EXPECT_EQ(0, peak(c.render(0.05)));
    EXPECT_EQ(3, c.read8(0, 0x80));
}

TEST(Gf1, HeadroomOfASongAndClippingBeyond) {
    // Eight voices of a song at channel volume 63 (DF80h) and the song's pans, full-scale square
    // waves in phase: loud, not clipped.
    std::vector<int8_t> square(64, 127);
    std::fill(square.begin() + 32, square.end(), -127);
    square.push_back(127);
    Card song;
    song.load(0, square);
    for (uint8_t v = 0; v < 8; ++v) song.play(v, 0, 0, 64, LOOP, 276, 0xDF80, music::PAN_TABLE[v]);
    const auto out = song.render(0.5);
    EXPECT_GT(peak(out), 25000);
    EXPECT_LT(peak(out), 32767);

    // Twenty voices of a sine at full volume go 8.8 times past full scale: the output clips
    // to the sine's side and never wraps.
    Card loud;
    loud.load(0, sine(32));
    for (uint8_t v = 0; v < 20; ++v) loud.play(v, 0, 0, 32, LOOP, 276, 0xFFF0, 7);
    const auto left = side(loud.render(0.2), 0);
    const double step = 276 * 30.30 / platform::AUDIO_RATE;
    int clipped = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        const double wave = std::sin(2 * M_PI * i * step / 32);
        if (std::abs(wave) < 0.3) continue;
        ASSERT_EQ(wave > 0 ? 32767 : -32768, left[i]) << "frame " << i;
        ++clipped;
    }
    EXPECT_GT(clipped, 7000);
}

TEST(Gf1, OutputHasNoLastingOffset) {
    // A voice of constant bytes is a pure offset: the high-pass takes it away within a second.
    Card c;
    c.load(0, std::vector<int8_t>(64, 100));
    c.play(0, 0, 0, 32, LOOP, 276);
    const auto left = side(c.render(2.0), 0);
    EXPECT_GT(peak(left, 0, 10), 10000);
    EXPECT_LT(peak(left, 90000), 20);
}

TEST(Gf1, ABlockOfWritesLeavesTheChipAsTheWritesOneByOne) {
    // Sample bytes as the card layer uploads them (across a 64 KB boundary and at the last
    // address), among writes that only look like them; then a byte cut short.
    using platform::PortWrite;
    constexpr uint16_t SELECT = BASE + platform::GF1_REGISTER_SELECT;
    constexpr uint16_t LOW = BASE + platform::GF1_DATA_LOW, HIGH = BASE + platform::GF1_DATA_HIGH;
    constexpr uint16_t DRAM = BASE + platform::GF1_DRAM_DATA;
    constexpr uint16_t VOICE = BASE + platform::GF1_VOICE_SELECT;
    auto dram_byte = [](uint32_t address, uint8_t value) {
        return std::vector<PortWrite>{{SELECT, 0x43, false},
                                      {LOW, static_cast<uint16_t>(address), true},
                                      {SELECT, 0x44, false},
                                      {HIGH, static_cast<uint16_t>(address >> 16), false},
                                      {DRAM, value, false}};
    };
    std::vector<PortWrite> writes;
    auto add = [&](std::vector<PortWrite> w) { writes.insert(writes.end(), w.begin(), w.end()); };
    for (uint32_t a = 0x1FFFD; a < 0x20003; ++a) add(dram_byte(a, static_cast<uint8_t>(a * 7)));
    add(dram_byte(0xFFFFF, 0x5A));
    add(dram_byte(0, 0xA5));
    add({{VOICE, 3, false}, {SELECT, 0x01, false}, {LOW, 0x1234, true}});
    auto narrow_low = dram_byte(0x31234, 0x11);
    narrow_low[1].wide = false;  // the address's low byte alone
    add(narrow_low);
    auto volume = dram_byte(0x35678, 0x12);
    volume[0].value = 0x09;  // the voice's volume instead of the address's low word
    add(volume);
    auto wide_select = dram_byte(0x40000, 0x22);
    wide_select[0] = {SELECT, 0x4443, true};  // 43h and 44h in one write, at 103h and 104h
    add(wide_select);
    auto other_register = dram_byte(0x50000, 0x33);
    other_register[2].value = 0x01;  // the frequency's high byte instead of the address's
    add(other_register);
    auto high_nibble = dram_byte(0x60000, 0x44);
    high_nibble[3].value = 0xF6;  // the chip takes the low four bits
    add(high_nibble);
    add({{VOICE, 5, false}, {SELECT, 0x0C, false}, {LOW, 0x0000, true}, {HIGH, 0x0B, false}});
    add(dram_byte(0x7ABCD, 0x55));
    auto cut = dram_byte(0x71000, 0x66);
    cut.pop_back();

    // What the chip shows: its memory, the voices' registers, what the writes left selected,
    // the DRAM address and the byte there, and the latched low data byte (which completes a
    // 16-bit register written by its high byte).
    auto state = [&](platform::Gf1& chip) {
        std::vector<uint32_t> seen(chip.card_memory(),
                                   chip.card_memory() + platform::GF1_MEMORY_BYTES + 1);
        for (const auto& v : chip.mix_state().voices) {
            seen.insert(seen.end(), {v.control, v.frequency, v.loop_start, v.end, v.volume, v.pan,
                                     static_cast<uint32_t>(v.position >> 23)});
        }
        seen.push_back(chip.in8(VOICE));
        seen.push_back(chip.in8(SELECT));
        seen.push_back(chip.in8(HIGH));
        chip.out8(SELECT, 0x43);
        seen.push_back(chip.in16(LOW));
        seen.push_back(chip.in8(DRAM));
        chip.out8(SELECT, 0x01);
        chip.out8(HIGH, 0xAB);
        chip.out8(SELECT, 0x81);
        seen.push_back(chip.in16(LOW));
        return seen;
    };
    platform::Gf1 block(BASE), one_by_one(BASE);
    for (const auto& part : {writes, cut}) {
        block.out_block(part);
        for (const PortWrite& w : part) {
            if (w.wide) one_by_one.out16(w.port, w.value);
            else one_by_one.out8(w.port, static_cast<uint8_t>(w.value));
        }
        const auto seen = state(block);
        EXPECT_TRUE(seen == state(one_by_one));
        EXPECT_EQ(0xAB, seen.back() >> 8);
    }
    EXPECT_EQ(0x5A, block.card_memory()[0xFFFFF]);
    EXPECT_EQ(0xA5, block.card_memory()[platform::GF1_MEMORY_BYTES]);  // byte 0 again
    EXPECT_EQ(0x44, block.card_memory()[0x60000]);
    EXPECT_EQ(0x55, block.card_memory()[0x7ABCD]);
    EXPECT_EQ(0x0500, block.mix_state().voices[3].frequency);  // 1234h, then 05h as its high byte
}
