// The card layer: every access of the program to the sound card goes through these operations,
// which do port I/O on the PC's port bus at the card's base port.
#pragma once

#include <array>
#include <cstdint>

#include "music/music.h"

namespace music {

extern const std::array<uint16_t, 64> VOLUME_TABLE;         // VolumeTable
extern const std::array<uint8_t, CHANNEL_COUNT> PAN_TABLE;  // PanTable

// ---- sound card detection ----
constexpr int ENV_SCAN_LIMIT = 2000;  // start positions of the environment block examined

constexpr const char* NO_CARD_NOTICE =
    "\r\n\nNo Gravis Ultrasound found!!!!\r\nPlease check your GUS-Enviroment....\r\n"
    "Running Korvane without music!!!!$";
constexpr const char* UNSUPPORTED_PORT_NOTICE =
    "\r\n\nBaseport of Gravis Ultrasound not supported!!!!\r\nRunning Korvane without music!!!!$";

// Scans the DOS environment for the card's variable, sets available and card_port, prints a
// notice when there is no usable card.
void detect_sound_card(Music& m);

// ---- card layer ----
// Ports of the card, from its base port.
constexpr uint16_t PORT_MIX_CONTROL = 0x000;
constexpr uint16_t PORT_IRQ_STATUS = 0x006;
constexpr uint16_t PORT_VOICE = 0x102;
constexpr uint16_t PORT_REGISTER = 0x103;
constexpr uint16_t PORT_DATA16 = 0x104;
constexpr uint16_t PORT_DATA8 = 0x105;
constexpr uint16_t PORT_DRAM = 0x107;
constexpr int CARD_DELAY_READS = 6;
constexpr uint8_t CARD_VOICES = 32;

// FrequencyTable: the frequency word of a period, (3579364 / p) / 30.30 to the nearest whole
// number, halves up; 0 below period 108.
constexpr uint32_t PERIOD_CLOCK = 3579364;
constexpr uint16_t FREQUENCY_TABLE_FIRST = 108;
constexpr uint16_t FREQUENCY_TABLE_LAST = 908;
constexpr uint16_t frequency_word(uint16_t period) {
    if (period < FREQUENCY_TABLE_FIRST || period > FREQUENCY_TABLE_LAST) return 0;
    const uint32_t q = PERIOD_CLOCK / period;
    return static_cast<uint16_t>((q * 100 + 1515) / 3030);
}

void init_card(Music& m, uint16_t port);
void write_mix_control(Music& m, uint8_t value);
void pick_voice(Music& m, uint8_t voice);
void write_reg8(Music& m, uint8_t reg, uint8_t value);
void write_reg16(Music& m, uint8_t reg, uint16_t value);
uint8_t read_reg8(Music& m, uint8_t reg);
uint16_t read_reg16(Music& m, uint8_t reg);
uint8_t read_irq_status(Music& m);
void card_delay(Music& m);
void write_dram(Music& m, uint32_t address, uint8_t value);
// Card memory from address on: for each byte the port writes of write_dram, in the same order,
// handed to the card a block at a time.
void write_dram_block(Music& m, uint32_t address, const uint8_t* bytes, uint32_t count);
void silence_voices(Music& m, uint8_t count);
// A card address in the register pair format: bits 19..7 in the high word's bits 12..0, bits
// 6..0 in the low word's bits 15..9 (fraction 0).
constexpr uint16_t address_high(uint32_t a) { return static_cast<uint16_t>((a >> 7) & 0x1FFF); }
constexpr uint16_t address_low(uint32_t a) { return static_cast<uint16_t>((a & 0x7F) << 9); }

}  // namespace music
