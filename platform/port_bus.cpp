#include "platform/port_bus.h"

#include "platform/untraced.h"

namespace platform {

void PortBus::attach(uint16_t first, uint16_t last, PortDevice* device) {
    ranges_.push_back({first, last, device});
    enter(ranges_.back());
}

void PortBus::detach(PortDevice* device) {
    std::erase_if(ranges_, [&](const Range& r) { return r.device == device; });
    for (auto& page : pages_) page.reset();
    for (const Range& r : ranges_) enter(r);
}

void PortBus::enter(const Range& r) {
    for (uint32_t port = r.first; port <= r.last; ++port) {
        auto& page = pages_[port >> 8];
        if (!page) page = std::make_unique<Page>();
        (*page)[port & 0xFF] = r.device;
    }
}

// These run for every port access (five for every byte of a sample a song uploads); which
// device answers a port is no news to the fuzzer. The look-up goes inside each of them.
[[gnu::always_inline, gnu::flatten]] inline PortDevice* PortBus::find(uint16_t port) const {
    const auto& page = pages_[port >> 8];
    return page ? (*page)[port & 0xFF] : nullptr;
}

UNTRACED uint8_t PortBus::in8(uint16_t port) {
    PortDevice* d = find(port);
    return d ? d->in8(port) : 0xFF;
}

UNTRACED void PortBus::out8(uint16_t port, uint8_t value) {
    if (PortDevice* d = find(port)) d->out8(port, value);
}

UNTRACED uint16_t PortBus::in16(uint16_t port) {
    PortDevice* d = find(port);
    return d ? d->in16(port) : 0xFFFF;
}

UNTRACED void PortBus::out16(uint16_t port, uint16_t value) {
    if (PortDevice* d = find(port)) d->out16(port, value);
}

// Whether device d answers every port of the writes (a sample's upload: five for every byte,
// to five ports next to each other). When the ports lie close together and d answers every
// port from the lowest of them to the highest, a look-up of each of those settles it; else each
// write's port is looked up.
UNTRACED bool PortBus::all_answered_by(const PortDevice* d,
                                       std::span<const PortWrite> writes) const {
    constexpr uint32_t CLOSE_PORTS = 16;
    const PortWrite* const end = writes.data() + writes.size();
    uint16_t lowest = 0xFFFF, highest = 0;
    for (const PortWrite* w = writes.data(); w != end; ++w) {
        if (w->port < lowest) lowest = w->port;
        if (w->port > highest) highest = w->port;
    }
    bool all = lowest <= highest && static_cast<uint32_t>(highest - lowest) < CLOSE_PORTS;
    for (uint32_t port = lowest; all && port <= highest; ++port)
        all = find(static_cast<uint16_t>(port)) == d;
    if (all) return true;
    for (const PortWrite* w = writes.data(); w != end; ++w)
        if (find(w->port) != d) return false;
    return true;
}

void PortBus::out_block(std::span<const PortWrite> writes) {
    if (writes.empty()) return;
    PortDevice* d = find(writes.front().port);
    if (all_answered_by(d, writes)) {
        if (d) d->out_block(writes);
        return;
    }
    for (const PortWrite& w : writes) {
        if (w.wide) out16(w.port, w.value);
        else out8(w.port, static_cast<uint8_t>(w.value));
    }
}

}  // namespace platform
