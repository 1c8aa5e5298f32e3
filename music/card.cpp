/*
 * Drives the sound card through port reads and writes relative to the base port that init_card
 * stores. Most operations first select a register and then move data through a data port; voice
 * registers act on the voice last chosen with pick_voice. The selections are state held by the
 * card, so the order of the port accesses matters. init_card must run before the other operations:
 * it builds the frequency table, resets the card, stops the voices and only then lets it run with
 * interrupts on.
 */
#include "music/card.h"

#include <algorithm>
#include <span>

#include "music/player.h"
#include "platform/untraced.h"

namespace music {

const std::array<uint16_t, 64> VOLUME_TABLE{
    0x4E20, 0x98D0, 0xA1A0, 0xA6A0, 0xABA0, 0xB010, 0xB280, 0xB4A0,  //
    0xB700, 0xB930, 0xBB50, 0xBD90, 0xBFB0, 0xC0D0, 0xC1E0, 0xC300,  //
    0xC3F0, 0xC500, 0xC610, 0xC6F0, 0xC7E0, 0xC8E0, 0xC9E0, 0xCAF0,  //
    0xCBC0, 0xCCE0, 0xCDC0, 0xCEB0, 0xCFA0, 0xD040, 0xD0C0, 0xD150,  //
    0xD1A0, 0xD230, 0xD2C0, 0xD320, 0xD380, 0xD410, 0xD480, 0xD4E0,  //
    0xD550, 0xD5C0, 0xD630, 0xD6A0, 0xD720, 0xD790, 0xD810, 0xD890,  //
    0xD900, 0xD990, 0xD9D0, 0xDA50, 0xDAD0, 0xDB20, 0xDBB0, 0xDBF0,  //
    0xDC80, 0xDCD0, 0xDD60, 0xDDB0, 0xDE40, 0xDE90, 0xDF30, 0xDF80};
const std::array<uint8_t, CHANNEL_COUNT> PAN_TABLE{6, 6, 9, 9, 9, 9, 6, 6};

namespace {

// Relies on base_port being set: with base 0x220 the register port 0x103 becomes 0x323.
uint16_t port(const Music& m, uint16_t offset) {
    return static_cast<uint16_t>(m.card.base_port + offset);
}

// Reads of the DMA control, sampling control and interrupt source registers clear whatever
// the card had pending.
void clear_pending(Music& m) {
    read_reg8(m, 0x41);
    read_reg8(m, 0x49);
    read_reg8(m, 0x8F);
}

}  // namespace

void write_mix_control(Music& m, uint8_t value) {
    m.pc.ports().out8(port(m, PORT_MIX_CONTROL), value);
}

void pick_voice(Music& m, uint8_t voice) { m.pc.ports().out8(port(m, PORT_VOICE), voice); }

// The register must be selected before the data is sent. Another register access between the two
// writes would send the value to the wrong register.
void write_reg8(Music& m, uint8_t reg, uint8_t value) {
    m.pc.ports().out8(port(m, PORT_REGISTER), reg);
    m.pc.ports().out8(port(m, PORT_DATA8), value);
}

void write_reg16(Music& m, uint8_t reg, uint16_t value) {
    m.pc.ports().out8(port(m, PORT_REGISTER), reg);
    m.pc.ports().out16(port(m, PORT_DATA16), value);
}

// Reading also changes the card's register selection, and for some registers the read itself
// clears pending events.
uint8_t read_reg8(Music& m, uint8_t reg) {
    m.pc.ports().out8(port(m, PORT_REGISTER), reg);
    return m.pc.ports().in8(port(m, PORT_DATA8));
}

uint16_t read_reg16(Music& m, uint8_t reg) {
    m.pc.ports().out8(port(m, PORT_REGISTER), reg);
    return m.pc.ports().in16(port(m, PORT_DATA16));
}

uint8_t read_irq_status(Music& m) { return m.pc.ports().in8(port(m, PORT_IRQ_STATUS)); }

// The values read are dropped; only the time the port reads take matters.
void card_delay(Music& m) {
    for (int i = 0; i < CARD_DELAY_READS; ++i) m.pc.ports().in8(port(m, PORT_MIX_CONTROL));
}

// The address has to be complete before the byte goes out: 0x12345 is sent as 0x2345 to register
// 0x43 and 0x01 to register 0x44.
void write_dram(Music& m, uint32_t address, uint8_t value) {
    write_reg16(m, 0x43, static_cast<uint16_t>(address & 0xFFFF));
    write_reg8(m, 0x44, static_cast<uint8_t>(address >> 16));
    m.pc.ports().out8(port(m, PORT_DRAM), value);
}

// Runs for every byte of every sample a song loads; its loops are no news to the fuzzer.
UNTRACED void write_dram_block(Music& m, uint32_t address, const uint8_t* bytes, uint32_t count) {
    constexpr uint32_t BLOCK_BYTES = 512;  // the audio thread waits for at most one block
    constexpr uint32_t WRITES_PER_BYTE = 5;
    const uint16_t reg = port(m, PORT_REGISTER), data16 = port(m, PORT_DATA16);
    const uint16_t data8 = port(m, PORT_DATA8), dram = port(m, PORT_DRAM);
    // The list is kept in m.card between calls, so the constant parts of its 512 * 5 = 2560 writes
    // are prepared once.
    std::vector<platform::PortWrite>& writes = m.card.dram_writes;
    // Rebuilds the list on first use or after a change of base port. The size test comes first
    // because front() must not be called on an empty list.
    if (writes.size() != BLOCK_BYTES * WRITES_PER_BYTE || writes.front().port != reg) {
        writes.clear();
        for (uint32_t k = 0; k < BLOCK_BYTES; ++k) {
            writes.push_back({reg, 0x43, false});
            writes.push_back({data16, 0, true});  // the address's low word
            writes.push_back({reg, 0x44, false});
            writes.push_back({data8, 0, false});  // its high byte
            writes.push_back({dram, 0, false});   // the byte
        }
    }
    while (count > 0) {
        const uint32_t n = std::min(count, BLOCK_BYTES);
        platform::PortWrite* w = writes.data();
        for (uint32_t k = 0; k < n; ++k, ++address, w += WRITES_PER_BYTE) {
            // Only slots 1, 3 and 4 change from byte to byte; slots 0 and 2 keep their register
            // numbers.
            w[1].value = static_cast<uint16_t>(address & 0xFFFF);
            w[3].value = static_cast<uint8_t>(address >> 16);
            w[4].value = bytes[k];
        }
        // Sends only the part just filled in, since the rest may hold writes of an earlier block.
        // A count of 1300 goes out as 512, 512 and 276 bytes; a count of 0 sends nothing.
        m.pc.ports().out_block(std::span(writes.data(), n * WRITES_PER_BYTE));
        bytes += n;
        count -= n;
    }
}

void silence_voices(Music& m, uint8_t count) {
    // The index is signed so that the loop can end below 0. Afterwards voice 0 is the selected
    // one.
    for (int v = count - 1; v >= 0; --v) {
        pick_voice(m, static_cast<uint8_t>(v));
        write_reg8(m, 0x00, 3);
        write_reg8(m, 0x0D, 3);
    }
}

void init_card(Music& m, uint16_t base) {
    // Comes first because every port access below is computed from it.
    m.card.base_port = base;
    m.card.frequency_table.fill(0);
    // Periods outside 108..908 keep the word 0. Period 428 gives 3579364 / 428 = 8363 and then
    // (836300 + 1515) / 3030 = 276.
    for (uint16_t p = FREQUENCY_TABLE_FIRST; p <= FREQUENCY_TABLE_LAST; ++p)
        m.card.frequency_table[p] = frequency_word(p);

    // Reset, then run with no card-memory DMA, no card timers, no sampling, 20 voices mixed.
    write_reg8(m, 0x4C, 0);
    // Gives the card time to take the reset before it is released, and again before its registers
    // are written.
    card_delay(m);
    write_reg8(m, 0x4C, 1);
    card_delay(m);
    write_reg8(m, 0x41, 0);
    write_reg8(m, 0x45, 0);
    write_reg8(m, 0x49, 0);
    // The voice count is stored less one: 20 voices give 0xC0 | 19 = 0xD3.
    write_reg8(m, 0x0E, static_cast<uint8_t>(0xC0 | (MIXED_VOICES - 1)));

    // Pending events are cleared before and after the voices are stopped, ahead of the write that
    // turns card interrupts on, so that old events do not raise one. All 32 voices are stopped,
    // not just the mixed ones.
    read_irq_status(m);
    clear_pending(m);
    silence_voices(m, CARD_VOICES);
    clear_pending(m);
    write_reg8(m, 0x4C, 7);  // run, output stage on, card interrupts on

    for (uint8_t v = 0; v < MIXED_VOICES; ++v) {
        // The two registers below belong to the selected voice, so each voice is picked before
        // they are written.
        pick_voice(m, v);
        write_reg8(m, 0x06, 0x3F);
        write_reg16(m, 0x09, VOLUME_TABLE[0]);
    }
    rewind_song(m);
}

}  // namespace music
