#include "platform/port_bus.h"

#include <algorithm>

namespace platform {

void PortBus::attach(uint16_t first, uint16_t last, PortDevice* device) {
    ranges_.push_back({first, last, device});
}

void PortBus::detach(PortDevice* device) {
    std::erase_if(ranges_, [&](const Range& r) { return r.device == device; });
}

PortDevice* PortBus::find(uint16_t port) const {
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
        if (port >= it->first && port <= it->last) return it->device;
    }
    return nullptr;
}

uint8_t PortBus::in8(uint16_t port) {
    PortDevice* d = find(port);
    return d ? d->in8(port) : 0xFF;
}

void PortBus::out8(uint16_t port, uint8_t value) {
    if (PortDevice* d = find(port)) d->out8(port, value);
}

uint16_t PortBus::in16(uint16_t port) {
    PortDevice* d = find(port);
    return d ? d->in16(port) : 0xFFFF;
}

void PortBus::out16(uint16_t port, uint16_t value) {
    if (PortDevice* d = find(port)) d->out16(port, value);
}

}  // namespace platform
