// The two full-screen pictures of "kor005.dat": the menu picture with its two columns of items,
// and the reader's button bar.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "issue/canvas.h"
#include "shell/menu_layout.h"

namespace issue {

// The menu picture (640x480) for the 18 titles, and the reader bar (65536 bytes of 640-pixel
// lines).
Indexed paint_menu_screen(const std::array<std::string, shell::MENU_ITEMS>& titles);
Indexed paint_reader_bar();

// The program's icon, size x size pixels (a divisor of 256): the first letter of the menu
// picture's title in its gold face over its copper lines, on the menu's sky.
Canvas paint_icon(int size);

// The DAC entries the bar may use besides its markers and buttons: those no page fade sends.
std::span<const uint8_t> bar_entries();

}  // namespace issue
