#include "display/palettes.h"

namespace display {
namespace {

constexpr Palette make_reader_palette() {
    Palette p{};
    constexpr uint8_t text[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                     {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[3 * i + c] = text[i][c];
    const uint8_t marker[3] = {6, 17, 27}, current[3] = {18, 28, 42};
    for (int c = 0; c < 3; ++c) {
        p[3 * 29 + c] = marker[c];
        p[3 * 30 + c] = current[c];
    }
    for (int i = 32; i < 64; ++i) p[3 * i + 2] = 20;
    for (int i = 250; i < 253; ++i) {
        p[3 * i] = 20;
        p[3 * i + 1] = 28;
        p[3 * i + 2] = 28;
    }
    return p;
}

}  // namespace

const Palette MENU_PALETTE{};
const Palette READER_PALETTE = make_reader_palette();

}  // namespace display
