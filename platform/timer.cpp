#include "platform/timer.h"

namespace platform {

void TimerDevice::out8(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        if ((value & 0xC0) == 0) expect_high_ = false;  // channel 0: low byte comes first
        return;
    }
    if (port != 0x40) return;
    if (!expect_high_) {
        low_ = value;
        expect_high_ = true;
    } else {
        divisor_ = static_cast<uint16_t>(low_ | (value << 8));
        expect_high_ = false;
    }
}

}  // namespace platform
