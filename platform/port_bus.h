// The PC's I/O port space. Devices (the sound chip, the timer, ...) attach to a range of ports;
// a read of a port no device answers gives FFh, a write to it is lost.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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

// A device that is not itself a PortDevice on the bus: each access goes on to it. The sound
// chip is one: in the checked builds every member access in a member function of a polymorphic
// class is checked for the object's dynamic type, and the chip takes tens of thousands of port
// accesses a second, so only this small forwarder pays for that check, once an access.
template <class Device>
class PortsOf final : public PortDevice {
public:
    explicit PortsOf(Device& device) : device_(device) {}
    uint8_t in8(uint16_t port) override { return device_.in8(port); }
    void out8(uint16_t port, uint8_t value) override { device_.out8(port, value); }
    uint16_t in16(uint16_t port) override { return device_.in16(port); }
    void out16(uint16_t port, uint16_t value) override { device_.out16(port, value); }
    void out_block(std::span<const PortWrite> writes) override { device_.out_block(writes); }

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
