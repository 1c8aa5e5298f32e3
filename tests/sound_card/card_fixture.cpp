/*
 * Turns raw port logs into readable card operations and drives an emulated card for the sound
 * tests. A Card is initialised on construction; tests then load bytes into its memory, start a
 * voice, render, and read registers back. Voice registers belong to whichever voice was picked
 * last, so the helpers that touch them pick their voice first and leave it picked.
 */
#include "tests/sound_card/card_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sound_card_test {

namespace {

std::string hex(const char* format, unsigned a, unsigned b = 0) {
    // The longest text, "? register FF then port FFFF", has 28 characters and fits with its
    // terminator.
    char s[32];
    std::snprintf(s, sizeof s, format, a, b);
    return s;
}

}  // namespace

std::vector<std::string> decode(const std::vector<Access>& log, uint16_t base) {
    std::vector<std::string> ops;
    for (size_t i = 0; i < log.size(); ++i) {
        const Access& a = log[i];
        // The offset wraps to 16 bits, so a port below base becomes a large number and ends as a
        // "?" entry.
        const unsigned port = static_cast<uint16_t>(a.port - base);
        const Access* next = i + 1 < log.size() ? &log[i + 1] : nullptr;
        const unsigned next_port = next ? static_cast<uint16_t>(next->port - base) : 0xFFFF;
        // A register select and the access after it make one operation: 09h at 103h, then the word
        // 4E20h at 104h, gives "w16 09 4E20". Both are consumed even if they don't match; a select
        // that ends the log goes to the last branch.
        if (a.kind == 'o' && port == 0x103 && next) {
            ++i;
            const char* format = "? register %02X then port %X";
            unsigned second = next_port;
            if (next->kind == 'o' && next_port == 0x105) format = "w8 %02X %02X";
            if (next->kind == 'O' && next_port == 0x104) format = "w16 %02X %04X";
            if (next->kind == 'i' && next_port == 0x105) format = "r8 %02X";
            if (next->kind == 'I' && next_port == 0x104) format = "r16 %02X";
            if (format[0] == 'w') second = next->value;
            ops.push_back(hex(format, a.value, second));
        } else if (a.kind == 'o' && port == 0x000) {
            ops.push_back(hex("mix %02X", a.value));
        } else if (a.kind == 'o' && port == 0x102) {
            ops.push_back(hex("voice %02X", a.value));
        } else if (a.kind == 'o' && port == 0x107) {
            ops.push_back(hex("dram %02X", a.value));
        } else if (a.kind == 'i' && port == 0x006) {
            ops.push_back("irq");
        } else if (a.kind == 'i' && port == 0x000) {
            // Exactly six reads count as a delay, so two delays in a row would show as "? 12 reads
            // of base".
            size_t n = 0;
            while (i + n < log.size() && log[i + n].kind == 'i' && log[i + n].port == base) ++n;
            ops.push_back(n == 6 ? "delay" : hex("? %u reads of base", static_cast<unsigned>(n)));
            i += n - 1;
        } else {
            ops.push_back(hex("? %c at %X", static_cast<unsigned>(a.kind), port));
        }
    }
    return ops;
}

Card::Card() : m(*t.pc) {
    music::init_card(m, BASE);
    // init_card doesn't write the mix control, so the music output is switched on here.
    music::write_mix_control(m, music::MIX_MUSIC_ON);
}

void Card::load(uint32_t address, const std::vector<int8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        music::write_dram(m, address + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
}

void Card::play(uint8_t v, uint32_t start, uint32_t loop_start, uint32_t end, uint8_t mode,
                uint16_t frequency, uint16_t volume, uint8_t pan) {
    using namespace music;
    pick_voice(m, v);
    write_reg16(m, 0x01, frequency);
    write_reg16(m, 0x02, address_high(loop_start));
    write_reg16(m, 0x03, address_low(loop_start));
    write_reg16(m, 0x04, address_high(end));
    write_reg16(m, 0x05, address_low(end));
    write_reg16(m, 0x0A, address_high(start));
    write_reg16(m, 0x0B, address_low(start));
    write_reg16(m, 0x09, volume);
    write_reg8(m, 0x0C, pan);
    // The mode goes last, because it starts the voice and the position, limits and volume must be
    // in place by then.
    write_reg8(m, 0x00, mode);
}

uint16_t Card::read16(uint8_t v, uint8_t reg) {
    music::pick_voice(m, v);
    return music::read_reg16(m, reg);
}

uint8_t Card::read8(uint8_t v, uint8_t reg) {
    music::pick_voice(m, v);
    return music::read_reg8(m, reg);
}

std::vector<int8_t> sine(int length) {
    std::vector<int8_t> s(length);
    for (int i = 0; i < length; ++i)
        s[i] = static_cast<int8_t>(std::lround(127 * std::sin(2 * M_PI * i / length)));
    return s;
}

std::vector<int16_t> side(const std::vector<int16_t>& stereo, int which) {
    std::vector<int16_t> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + which];
    return out;
}

int peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
    // An empty range gives 0. The samples widen to int before abs, so -32768 counts as 32768.
    int p = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        p = std::max(p, std::abs(samples[i]));
    return p;
}

}  // namespace sound_card_test
