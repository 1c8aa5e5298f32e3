#include "platform/gf1.h"

#include <cstring>

namespace platform {

Gf1::Gf1(uint16_t base_port) : base_(base_port) {}
Gf1::~Gf1() = default;

uint8_t Gf1::in8(uint16_t) { return 0xFF; }
void Gf1::out8(uint16_t, uint8_t) {}
uint16_t Gf1::in16(uint16_t) { return 0xFFFF; }
void Gf1::out16(uint16_t, uint16_t) {}

void Gf1::mix(int16_t* stereo, size_t frames) { std::memset(stereo, 0, frames * 4); }

}  // namespace platform
