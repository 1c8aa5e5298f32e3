// A stand-in PC with its card, and helpers that program the card through the card layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/card.h"
#include "platform/gf1.h"
#include "platform/interrupt_clock.h"
#include "tests/support/test_pc.h"

namespace sound_card_test {

constexpr uint16_t BASE = 0x240;

// One port access seen on the bus.
struct Access {
    char kind;  // 'o' out8, 'O' out16, 'i' in8, 'I' in16
    uint16_t port;
    uint16_t value;
};

// Put over the card's ports: logs every access, reads give 0.
class Recorder : public platform::PortDevice {
public:
    uint8_t in8(uint16_t port) override { return log_in('i', port); }
    void out8(uint16_t port, uint8_t value) override { log.push_back({'o', port, value}); }
    uint16_t in16(uint16_t port) override { return log_in('I', port); }
    void out16(uint16_t port, uint16_t value) override { log.push_back({'O', port, value}); }
    std::vector<Access> log;

private:
    uint8_t log_in(char kind, uint16_t port) {
        log.push_back({kind, port, 0});
        return 0;
    }
};

// The card layer's operations as read back from the port accesses relative to base:
// "mix 01", "voice 05", "w8 4C 07", "w16 09 4E20", "r8 41", "r16 8A", "irq", "delay",
// "dram 7F"; anything else as "? ...".
std::vector<std::string> decode(const std::vector<Access>& log, uint16_t base = BASE);

struct Card {
    Card();
    test_support::TestPc t;
    music::Music m;
    platform::Gf1& chip() { return *t.pc->sound_chip(); }

    // Card memory from address on.
    void load(uint32_t address, const std::vector<int8_t>& bytes);
    // Programs voice v to play from start to end (card addresses), looping from loop_start
    // when mode has bit 3, at the frequency word, 16-bit volume word and pan.
    void play(uint8_t v, uint32_t start, uint32_t loop_start, uint32_t end, uint8_t mode,
              uint16_t frequency, uint16_t volume = 0xFFF0, uint8_t pan = 7);
    uint16_t read16(uint8_t v, uint8_t reg);
    uint8_t read8(uint8_t v, uint8_t reg);
    std::vector<int16_t> render(double seconds) { return platform::render_seconds(*t.pc, seconds); }
};

// One period of a sine of the given length, amplitude 127.
std::vector<int8_t> sine(int length);

// Left (side 0) or right (side 1) samples of interleaved stereo.
std::vector<int16_t> side(const std::vector<int16_t>& stereo, int which);
int peak(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX);

}  // namespace sound_card_test
