// The two stored palettes of the magazine: the menu picture's and the reader's.
// They belong with the artwork of the issue; the issue builder uses the same definitions.
#pragma once

#include "display/display.h"

namespace display {

extern const Palette MENU_PALETTE;    // MenuPalette
extern const Palette READER_PALETTE;  // ReaderPalette

}  // namespace display
