// The sound chip stand-in: a device on the port bus at the card's base port (base + 0 .. base +
// 107h) that keeps 32 voices and 1 MB of card memory and mixes the running voices into 48 kHz
// stereo.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/port_bus.h"

namespace platform {

class Gf1 : public PortDevice {
public:
    explicit Gf1(uint16_t base_port);
    ~Gf1() override;

    uint16_t base_port() const { return base_; }
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    uint16_t in16(uint16_t port) override;
    void out16(uint16_t port, uint16_t value) override;

    // Mixes the next frames of output into stereo (left, right interleaved), replacing what
    // was there.
    void mix(int16_t* stereo, size_t frames);

private:
    uint16_t base_;
};

}  // namespace platform
