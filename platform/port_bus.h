// The PC's I/O port space. Devices (the sound chip, the timer, ...) attach to a range of ports;
// a read of a port no device answers gives FFh, a write to it is lost.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/untraced.h"

namespace platform {

// One write of a block of port writes: out16 when wide, else out8.
struct PortWrite {
    uint16_t port;
    uint16_t value;
    bool wide;
};

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual uint8_t in8(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    // A 16-bit access; by default the low byte at port, the high byte at port + 1.
    virtual uint16_t in16(uint16_t port) {
        uint8_t lo = in8(port);
        return static_cast<uint16_t>(lo | (in8(static_cast<uint16_t>(port + 1)) << 8));
    }
    virtual void out16(uint16_t port, uint16_t value) {
        out8(port, static_cast<uint8_t>(value));
        out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
    }
    // Writes one after the other, in order; by default each as its own access. A device may
    // take them all at once (under one hold of its lock).
    virtual void out_block(std::span<const PortWrite> writes) {
        for (const PortWrite& w : writes) {
            if (w.wide) out16(w.port, w.value);
            else out8(w.port, static_cast<uint8_t>(w.value));
        }
    }
};

// A device that is not itself a PortDevice on the bus: each access goes on to it, the 16-bit
// ones and blocks to the device's own where it has them. The sound chip and the timer are such
// devices: in the checked builds every member access in a member function of a polymorphic
// class is checked for the object's dynamic type, and they take thousands of accesses a second
// (port accesses; the audio clock's questions to the timer), so only this small forwarder pays
// for that check, once an access.
template <class Device>
class PortsOf final : public PortDevice {
public:
    explicit PortsOf(Device& device) : device_(device) {}
    UNTRACED uint8_t in8(uint16_t port) override { return device_.in8(port); }
    UNTRACED void out8(uint16_t port, uint8_t value) override { device_.out8(port, value); }
    UNTRACED uint16_t in16(uint16_t port) override {
        if constexpr (requires(Device & d) { d.in16(port); }) return device_.in16(port);
        else return PortDevice::in16(port);
    }
    UNTRACED void out16(uint16_t port, uint16_t value) override {
        if constexpr (requires(Device & d) { d.out16(port, value); }) device_.out16(port, value);
        else PortDevice::out16(port, value);
    }
    UNTRACED void out_block(std::span<const PortWrite> writes) override {
        if constexpr (requires(Device & d) { d.out_block(writes); }) device_.out_block(writes);
        else PortDevice::out_block(writes);
    }

private:
    Device& device_;
};

class PortBus {
public:
    // Attaches a device for ports first..last (inclusive). A later attachment covering the same
    // ports takes precedence (a test can put a recording device over the real one).
    void attach(uint16_t first, uint16_t last, PortDevice* device);
    void detach(PortDevice* device);

    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    uint16_t in16(uint16_t port);
    void out16(uint16_t port, uint16_t value);
    // The writes in order: handed to their device as one block when one device answers them
    // all, else one by one.
    void out_block(std::span<const PortWrite> writes);

private:
    struct Range {
        uint16_t first, last;
        PortDevice* device;
    };
    // The device of every port, in pages of 256 ports made when a device first covers one.
    using Page = std::array<PortDevice*, 256>;
    void enter(const Range& r);
    PortDevice* find(uint16_t port) const;
    bool all_answered_by(const PortDevice* d, std::span<const PortWrite> writes) const;
    std::vector<Range> ranges_;  // in the order attached
    std::array<std::unique_ptr<Page>, 256> pages_;
};

}  // namespace platform
