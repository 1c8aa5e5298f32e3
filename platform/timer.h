// The 8254 timer's channel 0 and the 8259 interrupt controller, as devices on the port bus.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/port_bus.h"

namespace platform {

// Channel 0 of the 8254 (ports 40h..43h). A control byte 36h to port 43h, then the divisor's
// low and high byte to port 40h, sets the interrupt rate to 1193182 / divisor Hz (0 = 65536).
class TimerDevice : public PortDevice {
public:
    uint8_t in8(uint16_t) override { return 0; }
    void out8(uint16_t port, uint8_t value) override;
    uint16_t divisor() const { return divisor_.load(); }
    uint32_t period_clocks() const { return divisor() == 0 ? 65536u : divisor(); }

private:
    std::atomic<uint16_t> divisor_{0};
    uint8_t low_ = 0;
    bool expect_high_ = false;
};

// The interrupt controller (port 20h): counts end-of-interrupt commands.
class Pic : public PortDevice {
public:
    uint8_t in8(uint16_t) override { return 0; }
    void out8(uint16_t port, uint8_t value) override {
        if (port == 0x20 && value == 0x20) ++eoi_count;
    }
    std::atomic<uint64_t> eoi_count{0};
};

}  // namespace platform
