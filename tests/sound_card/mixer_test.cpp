// The chip's mixer on every path this CPU has, against the plain frame-by-frame model, on random
// voice programs: loops forward, backward and both ways, play-once voices stopping within a
// block, ramps of every rate and mode, every pan, steps from none to the largest, positions
// outside their loops, the address wrapping at the end of card memory, registers changed between
// blocks and blocks of every length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/gf1.h"
#include "tests/sound_card/reference_mixer.h"

using namespace sound_card_test;
using platform::gf1_mixer::Path;

namespace {

constexpr uint16_t BASE = 0x240;

// Programs a bare chip through its ports, as the card layer does.
struct Chip {
    platform::Gf1 gf1{BASE};
    void reg8(uint8_t reg, uint8_t value) {
        gf1.out8(BASE + 0x103, reg);
        gf1.out8(BASE + 0x105, value);
    }
    void reg16(uint8_t reg, uint16_t value) {
        gf1.out8(BASE + 0x103, reg);
        gf1.out16(BASE + 0x104, value);
    }
    void address(uint8_t high_reg, uint32_t fixed_20_9) {
        reg16(high_reg, static_cast<uint16_t>((fixed_20_9 >> 16) & 0x1FFF));
        reg16(high_reg + 1, static_cast<uint16_t>(fixed_20_9));
    }
    void poke(uint32_t at, uint8_t value) {
        reg16(0x43, static_cast<uint16_t>(at));
        reg8(0x44, static_cast<uint8_t>(at >> 16));
        gf1.out8(BASE + 0x107, value);
    }
};

// Sample data lies at the start and at the very end of card memory, where the address wraps.
constexpr uint32_t DATA_BYTES = 3000;
constexpr uint32_t END_DATA = platform::GF1_MEMORY_BYTES - DATA_BYTES;

class RandomProgram {
public:
    explicit RandomProgram(uint32_t seed) : rng_(seed) {}

    uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
    bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }

    void fill_memory(Chip& c) {
        // Smooth waves, noise and runs of the extremes.
        for (uint32_t i = 0; i < DATA_BYTES; ++i) {
            const uint32_t kind = (i / 500) % 3;
            const int value = kind == 0   ? static_cast<int>(100 * std::sin(i * 0.05))
                              : kind == 1 ? static_cast<int>(below(256)) - 128
                                          : ((i / 7) % 2 ? 127 : -128);
            c.poke(i, static_cast<uint8_t>(value));
            c.poke(END_DATA + i, static_cast<uint8_t>(value ^ 0x55));
        }
    }

    // A card address in 20.9 fixed point within one of the data regions.
    uint32_t address() {
        const uint32_t base = chance(50) ? 0 : END_DATA;
        return ((base + below(DATA_BYTES)) << 9) | below(512);
    }

    uint16_t frequency() {
        switch (below(5)) {
            case 0: return static_cast<uint16_t>(below(64));    // a sample in many frames
            case 1: return static_cast<uint16_t>(below(3200));  // up to two samples a frame
            case 2: return static_cast<uint16_t>(1584 * (1 + below(4)));  // whole samples a frame
            case 3: return static_cast<uint16_t>(below(65536));           // anything
            default: return static_cast<uint16_t>(65535 - below(16));
        }
    }

    void voice(Chip& c, uint8_t v) {
        c.gf1.out8(BASE + 0x102, v);
        c.reg16(0x01, frequency());
        uint32_t start = address(), end = address();
        if (chance(80) && start > end) std::swap(start, end);
        if (chance(15)) end = start + below(4 << 9);  // a loop of a few samples, or none
        c.address(0x02, start);
        c.address(0x04, end);
        c.address(0x0A,
                  chance(70) ? start + below(std::max<uint32_t>(end - start, 1) + 1) : address());
        c.reg16(0x09, static_cast<uint16_t>(below(4096) << 4));
        c.reg8(0x0C, static_cast<uint8_t>(below(16)));
        ramp(c);
        // loop, both ways, backward; sometimes stopped, or 16-bit data the mixer skips
        uint8_t control = static_cast<uint8_t>(below(2) * 0x08 | below(2) * 0x10 | below(2) * 0x40);
        if (chance(10)) control |= 0x02;
        if (chance(5)) control |= 0x04;
        c.reg8(0x00, control);
    }

    void ramp(Chip& c) {
        if (chance(50)) {
            c.reg8(0x0D, 0x03);
            return;
        }
        c.reg8(0x06, static_cast<uint8_t>(below(256)));
        const uint8_t a = static_cast<uint8_t>(below(256)), b = static_cast<uint8_t>(below(256));
        c.reg8(0x07, std::min(a, b));
        c.reg8(0x08, std::max(a, b));
        c.reg8(0x0D, static_cast<uint8_t>(below(2) * 0x08 | below(2) * 0x10 | below(2) * 0x40));
    }

    size_t block() {
        switch (below(4)) {
            case 0: return 1 + below(8);
            case 1: return 48;
            case 2: return 1 + below(64);
            default: return 1 + below(300);
        }
    }

private:
    std::mt19937 rng_;
};

// A chip with its memory filled and every voice programmed, running with the output on.
void start(Chip& c, RandomProgram& program, Path path) {
    c.gf1.use_mix_path(path);
    c.reg8(0x4C, 0x07);
    c.gf1.out8(BASE, 0x01);  // output on
    program.fill_memory(c);
    c.reg8(0x0E, static_cast<uint8_t>(0xC0 | (13 + program.below(19))));
    for (uint8_t v = 0; v < platform::GF1_VOICES; ++v) program.voice(c, v);
}

std::vector<Path> paths() {
    std::vector<Path> out;
    for (Path p : {Path::plain, Path::sse2, Path::avx2, Path::avx512})
        if (platform::gf1_mixer::supported(p)) out.push_back(p);
    return out;
}

}  // namespace

TEST(Mixer, EveryPathGivesTheModelsBitsOnRandomVoicePrograms) {
    for (Path path : paths()) {
        SCOPED_TRACE(static_cast<int>(path));
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(seed);
            RandomProgram program(seed);
            Chip c;
            start(c, program, path);

            std::vector<int16_t> fast, model;
            for (int round = 0; round < 60; ++round) {
                const size_t frames = program.block();
                ReferenceMixer::State state = c.gf1.mix_state();
                fast.assign(2 * frames, 0);
                model.assign(2 * frames, 1);
                c.gf1.mix(fast.data(), frames);
                ReferenceMixer::mix(state, c.gf1.card_memory(), model.data(), frames);
                ASSERT_EQ(model, fast) << "round " << round << ", " << frames << " frames";
                ASSERT_TRUE(same_state(state, c.gf1.mix_state())) << "round " << round;
                // now and then a voice started again, or the number of voices changed
                if (program.chance(30))
                    program.voice(c, static_cast<uint8_t>(program.below(platform::GF1_VOICES)));
                if (program.chance(5))
                    c.reg8(0x0E, static_cast<uint8_t>(0xC0 | (13 + program.below(19))));
            }
        }
    }
}

TEST(Mixer, MixingLaterGivesTheBitsOfMixingAtOnce) {
    // As the timer interrupt's audio clock does it: the frames between interrupts handed to the
    // chip to mix later, into one buffer, with registers written between them now and then and
    // a reset of the chip once in a while.
    for (Path path : paths()) {
        SCOPED_TRACE(static_cast<int>(path));
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(seed);
            // the same program for both chips, round by round
            auto run = [&](Chip& c, std::vector<int16_t>& out, bool at_once) {
                RandomProgram program(seed);
                start(c, program, path);
                size_t done = 0;
                for (int round = 0; round < 40; ++round) {
                    const size_t frames = program.block();
                    if (at_once) c.gf1.mix(out.data() + 2 * done, frames);
                    else c.gf1.mix_later(out.data() + 2 * done, frames);
                    done += frames;
                    if (program.chance(40))
                        program.voice(c, static_cast<uint8_t>(program.below(platform::GF1_VOICES)));
                    if (program.chance(5)) {  // a reset, and the chip running again
                        c.reg8(0x4C, 0x00);
                        c.reg8(0x4C, 0x07);
                    }
                }
                c.gf1.finish_mix();
                out.resize(2 * done);
            };
            Chip now, later;
            std::vector<int16_t> at_once(2 * 40 * 300, 0), mixed_later(2 * 40 * 300, 1);
            run(now, at_once, true);
            run(later, mixed_later, false);
            EXPECT_EQ(at_once, mixed_later);
            EXPECT_TRUE(same_state(now.gf1.mix_state(), later.gf1.mix_state()));
        }
    }
}

TEST(Mixer, TheLastAddressInterpolatesTowardTheFirstByte) {
    // A byte written at address 0 after the voice was set up is the one it reads after the
    // last address, on every path.
    for (Path path : paths()) {
        SCOPED_TRACE(static_cast<int>(path));
        Chip c;
        c.gf1.use_mix_path(path);
        c.reg8(0x4C, 0x07);
        c.gf1.out8(BASE, 0x01);
        for (uint32_t i = platform::GF1_MEMORY_BYTES - 16; i < platform::GF1_MEMORY_BYTES; ++i)
            c.poke(i, 0);
        c.gf1.out8(BASE + 0x102, 0);
        c.reg16(0x01, 50);  // a thirty-second of a sample a frame
        c.address(0x02, (platform::GF1_MEMORY_BYTES - 16) << 9);
        c.address(0x04, ((platform::GF1_MEMORY_BYTES - 1) << 9) | 511);
        c.address(0x0A, (platform::GF1_MEMORY_BYTES - 1) << 9);
        c.reg16(0x09, 0xF000);
        c.reg8(0x00, 0x08);
        c.poke(0, 127);
        ReferenceMixer::State state = c.gf1.mix_state();
        std::vector<int16_t> fast(2 * 64), model(2 * 64);
        c.gf1.mix(fast.data(), 64);
        ReferenceMixer::mix(state, c.gf1.card_memory(), model.data(), 64);
        EXPECT_EQ(model, fast);
        EXPECT_GT(fast[2 * 24], 1000);  // three quarters of the way to the 127 at address 0
    }
}
