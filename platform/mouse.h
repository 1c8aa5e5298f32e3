// The mouse driver (interrupt 33h): a position kept in a range, moved by the mouse's motion.
#pragma once

#include <cstdint>

namespace platform {

struct MouseState {
    uint16_t buttons;  // bit 0 left, bit 1 right
    uint16_t x, y;
};

class MouseDriver {
public:
    explicit MouseDriver(bool present) : present_(present) {}

    uint16_t reset();                                              // FFFFh with a driver, 0 without
    void set_range(int axis, uint16_t minimum, uint16_t maximum);  // 0 x, 1 y
    void set_position(uint16_t x, uint16_t y);
    // Inline: the menu asks for it at every pass of its loop.
    MouseState state() const {
        if (!present_) return {0, 0, 0};
        return {buttons_, static_cast<uint16_t>(x_), static_cast<uint16_t>(y_)};
    }

    // What the mouse itself does.
    void motion(int dx_mickeys, int dy_mickeys);
    void buttons(uint16_t buttons) { buttons_ = buttons & 3; }

private:
    bool present_;
    int x_ = 0, y_ = 0;
    int min_[2] = {0, 0}, max_[2] = {639, 199};
    int mickey_x_ = 0, mickey_y_ = 0;  // motion not yet turned into position
    uint16_t buttons_ = 0;
};

}  // namespace platform
