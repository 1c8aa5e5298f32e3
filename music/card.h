// The card layer: every access of the program to the sound card goes through these operations,
// which do port I/O on the PC's port bus at the card's base port.
#pragma once

#include <array>
#include <cstdint>

#include "music/music.h"

namespace music {

extern const std::array<uint16_t, 64> VOLUME_TABLE;  // VolumeTable
extern const std::array<uint8_t, CHANNEL_COUNT> PAN_TABLE;  // PanTable

// Sound card detection: scans the DOS environment for the card's variable, sets available and
// card_port, prints a notice when there is no usable card.
void detect_sound_card(Music& m);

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
void silence_voices(Music& m, uint8_t count);
constexpr uint16_t address_high(uint32_t a) { return static_cast<uint16_t>((a >> 7) & 0x1FFF); }
constexpr uint16_t address_low(uint32_t a) { return static_cast<uint16_t>((a & 0x7F) << 9); }

}  // namespace music
