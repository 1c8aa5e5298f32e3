#include "music/card.h"

namespace music {

const std::array<uint16_t, 64> VOLUME_TABLE{};
const std::array<uint8_t, CHANNEL_COUNT> PAN_TABLE{6, 6, 9, 9, 9, 9, 6, 6};

void detect_sound_card(Music&) {}
void init_card(Music&, uint16_t) {}
void write_mix_control(Music&, uint8_t) {}
void pick_voice(Music&, uint8_t) {}
void write_reg8(Music&, uint8_t, uint8_t) {}
void write_reg16(Music&, uint8_t, uint16_t) {}
uint8_t read_reg8(Music&, uint8_t) { return 0; }
uint16_t read_reg16(Music&, uint8_t) { return 0; }
uint8_t read_irq_status(Music&) { return 0; }
void card_delay(Music&) {}
void write_dram(Music&, uint32_t, uint8_t) {}
void silence_voices(Music&, uint8_t) {}

}  // namespace music
