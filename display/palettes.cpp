// The stored palettes. The reader's entries with a role in the program (text colours, page
// markers, buttons) are fixed; the rest are ramps designed for the artwork:
//   reader  16..28  steel-blue ramp of the button bar      31  the bar's label white
//           64..79  teal accent ramp of the bar          240..249  gold accent ramp of the bar
//           80..239 ten picture ramps of 16 shades each, dark to pastel: grey, red, orange,
//                   yellow, green, teal, sky, blue, violet, magenta (they fade with the page)
//   menu    the same text colours and picture ramps, a night-blue ramp at 16..31, a gold ramp at
//           50..79, a silver ramp at 240..255; entry 0 and the item entries 32..49 black.
#include "display/palettes.h"

namespace display {
namespace {

struct Rgb {
    double r, g, b;
};

constexpr void set(Palette& p, int entry, Rgb c) {
    auto clamp = [](double v) {
        const int i = static_cast<int>(v + 0.5);
        return static_cast<uint8_t>(i < 0 ? 0 : i > 63 ? 63 : i);
    };
    p[3 * entry] = clamp(c.r);
    p[3 * entry + 1] = clamp(c.g);
    p[3 * entry + 2] = clamp(c.b);
}

constexpr Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// count entries from first, running through the key colours at even spacing.
template <size_t N>
constexpr void ramp(Palette& p, int first, int count, const Rgb (&keys)[N]) {
    for (int i = 0; i < count; ++i) {
        const double t = count == 1 ? 0.0 : static_cast<double>(i) * (N - 1) / (count - 1);
        const size_t k = t >= N - 1 ? N - 2 : static_cast<size_t>(t);
        set(p, first + i, mix(keys[k], keys[k + 1], t - static_cast<double>(k)));
    }
}

constexpr Rgb TEXT_COLOURS[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                  {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                  {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// The full-strength colour of each picture ramp after the grey one.
constexpr Rgb PICTURE_HUES[9] = {{63, 8, 6},   {63, 32, 4}, {63, 58, 10}, {16, 52, 10}, {4, 46, 36},
                                 {14, 42, 63}, {8, 12, 60}, {34, 12, 58}, {60, 10, 40}};

// Entries shared by both palettes: the text colours and the picture ramps at 80..239.
constexpr void common_entries(Palette& p) {
    for (int i = 0; i < 16; ++i) set(p, i, TEXT_COLOURS[i]);
    for (int i = 0; i < 16; ++i) set(p, 80 + i, {3.0 + 4.0 * i, 3.0 + 4.0 * i, 3.5 + 4.0 * i});
    constexpr Rgb white{63, 63, 63};
    for (int h = 0; h < 9; ++h) {
        for (int i = 0; i < 16; ++i) {
            // dark to full strength over the first ten shades, then toward white
            const double t = (i + 1) / 16.0;
            const Rgb c = t <= 0.625 ? mix({0, 0, 0}, PICTURE_HUES[h], t / 0.625)
                                     : mix(PICTURE_HUES[h], white, (t - 0.625) / 0.375 * 0.75);
            set(p, 96 + 16 * h + i, c);
        }
    }
}

constexpr Palette make_reader_palette() {
    Palette p{};
    common_entries(p);
    constexpr Rgb bar[] = {{1, 2, 5}, {10, 16, 28}, {40, 48, 58}};
    ramp(p, 16, 13, bar);
    set(p, 29, {6, 17, 27});   // page marker
    set(p, 30, {18, 28, 42});  // current page's marker
    set(p, 31, {56, 60, 63});
    for (int i = 32; i < 64; ++i) set(p, i, {0, 0, 20});
    constexpr Rgb teal[] = {{0, 8, 10}, {10, 40, 44}, {40, 63, 60}};
    ramp(p, 64, 16, teal);
    constexpr Rgb gold[] = {{10, 6, 0}, {50, 38, 8}, {63, 58, 40}};
    ramp(p, 240, 10, gold);
    for (int i = 250; i < 253; ++i) set(p, i, {20, 28, 28});  // button faces
    return p;                                                 // 253..255 stay black
}

constexpr Palette make_menu_palette() {
    Palette p{};
    common_entries(p);
    constexpr Rgb night[] = {{2, 1, 6}, {14, 8, 28}, {44, 36, 60}};
    ramp(p, 16, 16, night);
    constexpr Rgb gold[] = {{8, 3, 0}, {44, 26, 4}, {63, 52, 22}, {63, 63, 54}};
    ramp(p, 50, 30, gold);
    constexpr Rgb silver[] = {{6, 7, 9}, {32, 34, 40}, {60, 62, 63}};
    ramp(p, 240, 16, silver);
    return p;  // 0 and 32..49 black
}

}  // namespace

constinit const Palette MENU_PALETTE = make_menu_palette();
constinit const Palette READER_PALETTE = make_reader_palette();

}  // namespace display
