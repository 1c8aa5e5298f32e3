// The 8254 timer's channel 0 and the 8259 interrupt controller, as devices on the port bus.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/port_bus.h"

namespace platform {

// Channel 0 of the 8254 (ports 40h..43h). A control byte 36h to port 43h, then the divisor's
// low and high byte to port 40h, sets the interrupt rate to 1193182 / divisor Hz (0 = 65536).
// Loading a count restarts the channel: its next interrupt comes one whole period later. It
// goes on the bus as PortsOf<TimerDevice>.
class TimerDevice {
public:
    uint8_t in8(uint16_t) { return 0; }
    void out8(uint16_t port, uint8_t value);
    uint16_t divisor() const { return static_cast<uint16_t>(state_.load()); }
    uint32_t period_clocks() const { return divisor() == 0 ? 65536u : divisor(); }
    // For the audio clock only: the period in PIT clocks, and whether a count was loaded since
    // the last call (the channel restarted). Both come from one read, so a new count is never
    // seen without its restart.
    bool take_restart(uint32_t& period);
    // As at power-on: no count loaded (65536).
    void reset();

private:
    std::atomic<uint64_t> state_{0};  // the divisor (low 16 bits), counts loaded (the bits above)
    uint64_t seen_loads_ = 0;         // the audio clock's
    uint8_t low_ = 0;
    bool expect_high_ = false;
};

// The interrupt controller (ports 20h, 21h). With the timer its only source, a request is served
// as soon as interrupts are enabled, so its end-of-interrupt command has nothing to clear.
class Pic : public PortDevice {
public:
    uint8_t in8(uint16_t) override { return 0; }
    void out8(uint16_t, uint8_t) override {}
};

}  // namespace platform
