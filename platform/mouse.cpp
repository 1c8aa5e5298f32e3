/*
 * Keeps a position clamped to a range for each axis and moves it by mouse motion, carrying over
 * what is too small for a whole pixel. Without a driver the setters and reset change nothing.
 */
#include "platform/mouse.h"

#include <algorithm>

namespace platform {

uint16_t MouseDriver::reset() {
    if (!present_) return 0;
    min_[0] = 0;
    max_[0] = 639;
    min_[1] = 0;
    max_[1] = 199;
    x_ = 320;
    y_ = 100;
    mickey_x_ = mickey_y_ = 0;
    return 0xFFFF;
}

void MouseDriver::set_range(int axis, uint16_t minimum, uint16_t maximum) {
    if (!present_ || axis < 0 || axis > 1) return;
    // Bounds given in reverse are swapped, since std::clamp needs lo <= hi.
    const int lo = std::min<int>(minimum, maximum), hi = std::max<int>(minimum, maximum);
    min_[axis] = lo;
    max_[axis] = hi;
    int& pos = axis == 0 ? x_ : y_;
    pos = std::clamp(pos, lo, hi);
}

void MouseDriver::set_position(uint16_t x, uint16_t y) {
    if (!present_) return;
    x_ = std::clamp<int>(x, min_[0], max_[0]);
    y_ = std::clamp<int>(y, min_[1], max_[1]);
}

void MouseDriver::motion(int dx, int dy) {
    // The driver's default ratio: 8 mickeys per 8 pixels across, 16 mickeys per 8 pixels down.
    // Counted wide, so that no motion a script can give overflows.
    const int64_t mx = static_cast<int64_t>(mickey_x_) + dx;
    const int64_t my = static_cast<int64_t>(mickey_y_) + dy;
    // Division truncates toward zero and the remainder is kept: two motions of 3 down give 3 / 2 =
    // 1 pixel with 1 left, then 4 / 2 = 2 with 0 left.
    const int64_t px = mx, py = my / 2;
    mickey_x_ = static_cast<int>(mx - px);
    mickey_y_ = static_cast<int>(my - py * 2);
    x_ = static_cast<int>(std::clamp<int64_t>(x_ + px, min_[0], max_[0]));
    y_ = static_cast<int>(std::clamp<int64_t>(y_ + py, min_[1], max_[1]));
}

}  // namespace platform
