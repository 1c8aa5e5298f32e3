// The menu's titles as the exporter reads them from the menu picture, against a plain reading
// of the same rule kept here: every glyph tried at every place of the item's frame, pixel by
// pixel. The pictures are the demo issue's menu and ones made to be hard to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/display.h"
#include "reader/glyph_sheet.h"
#include "shell/menu_layout.h"
#include "tests/export/export_fixture.h"
#include "tools/export/articles.h"
#include "tools/export/text.h"

namespace {

constexpr int W = display::LINE_BYTES, H = display::VISIBLE_LINES;
using Picture = std::vector<uint8_t>;

// Item `item`'s text, read plainly: the span of its mark colour; at each place in it the first
// glyph in code order whose ink is exactly the cell's pixels of the colour at its first ink
// pixel, that colour not the mark; the line with the most letters and digits, its glyphs joined
// in runs 8 pixels apart, less the item's number.
std::string plain_item_text(const uint8_t* picture, int item) {
    const uint8_t mark = static_cast<uint8_t>(shell::FIRST_ITEM_COLOUR + item);
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (picture[y * W + x] == mark) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return "";
    int first_x[128], first_y[128];  // each glyph's first ink pixel, none without ink
    std::fill_n(first_x, 128, -1);
    for (int code = 0; code < 128; ++code)
        for (int i = reader::GLYPH_WIDTH * reader::GLYPH_HEIGHT - 1; i >= 0; --i)
            if (reader::glyph_ink(code, i % reader::GLYPH_WIDTH, i / reader::GLYPH_WIDTH))
                first_x[code] = i % reader::GLYPH_WIDTH, first_y[code] = i / reader::GLYPH_WIDTH;
    const auto stands = [&](int code, int x, int y) {
        const uint8_t c = picture[(y + first_y[code]) * W + x + first_x[code]];
        if (c == mark) return false;
        for (int j = 0; j < reader::GLYPH_HEIGHT; ++j)
            for (int i = 0; i < reader::GLYPH_WIDTH; ++i)
                if ((picture[(y + j) * W + x + i] == c) != reader::glyph_ink(code, i, j))
                    return false;
        return true;
    };
    std::map<int, std::map<int, uint8_t>> found;  // line -> x -> code
    for (int y = y0; y + reader::GLYPH_HEIGHT <= y1 + 1; ++y)
        for (int x = x0; x + reader::GLYPH_WIDTH <= x1 + 1; ++x)
            for (int code = 0; code < 128; ++code)
                if (first_x[code] >= 0 && stands(code, x, y)) {
                    found[y][x] = static_cast<uint8_t>(code);
                    break;
                }
    if (found.empty()) return "";
    const auto letters = [](const std::map<int, uint8_t>& line) {
        return std::count_if(line.begin(), line.end(), [](const auto& at) {
            return std::isalnum(static_cast<unsigned char>(issue_export::cell_text(at.second)[0]));
        });
    };
    const std::map<int, uint8_t>* line = &found.begin()->second;
    for (const auto& [y, l] : found)
        if (letters(l) > letters(*line)) line = &l;
    std::vector<std::string> runs;
    int last = 0;
    for (const auto& [x, code] : *line) {
        if (runs.empty() || (x - last) % 8 != 0 || x - last > 32) runs.emplace_back();
        else runs.back().append((x - last) / 8 - 1, ' ');
        runs.back() += issue_export::cell_text(code);
        last = x;
    }
    if (runs.size() > 1 && runs.front() == std::to_string(item + 1)) runs.erase(runs.begin());
    std::string text;
    for (const std::string& r : runs) text += (text.empty() ? "" : " ") + r;
    return text;
}

// The glyph's ink at (x, y) in colour c, the cell's other pixels left as they are.
void ink(Picture& p, int code, int x, int y, uint8_t c) {
    for (int j = 0; j < reader::GLYPH_HEIGHT; ++j)
        for (int i = 0; i < reader::GLYPH_WIDTH; ++i)
            if (reader::glyph_ink(code, i, j)) p[(y + j) * W + x + i] = c;
}

// Text in cells from (x, y) on, ink c on background b; letters are the font's capitals.
void text(Picture& p, const std::string& s, int x, int y, uint8_t c, uint8_t b = 0) {
    for (char ch : s) {
        for (int j = 0; j < reader::GLYPH_HEIGHT; ++j)
            std::fill_n(p.begin() + (y + j) * W + x, reader::GLYPH_WIDTH, b);
        ink(p, std::isalpha(static_cast<unsigned char>(ch)) ? 97 + std::tolower(ch) - 'a' : ch, x,
            y, c);
        x += reader::GLYPH_WIDTH;
    }
}

// Item `item`'s frame: a line of its mark colour around x0..x1, y0..y1 (included).
void frame(Picture& p, int item, int x0, int y0, int x1, int y1) {
    const uint8_t mark = static_cast<uint8_t>(shell::FIRST_ITEM_COLOUR + item);
    for (int x = x0; x <= x1; ++x) p[y0 * W + x] = p[y1 * W + x] = mark;
    for (int y = y0; y <= y1; ++y) p[y * W + x0] = p[y * W + x1] = mark;
}

// The bytes repeated over lines y0..y1 as the picture's bytes run.
void repeat(Picture& p, const std::vector<uint8_t>& bytes, int y0, int y1) {
    for (int i = y0 * W; i < (y1 + 1) * W; ++i) p[i] = bytes[i % bytes.size()];
}

// Random bytes of `colours` (any byte when empty) over x0..x1, y0..y1.
void noise(Picture& p, unsigned seed, const std::vector<uint8_t>& colours, int x0, int y0, int x1,
           int y1) {
    std::mt19937 random(seed);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            p[y * W + x] = colours.empty() ? static_cast<uint8_t>(random())
                                           : colours[random() % colours.size()];
}

Picture demo_menu() {
    const std::string file =
        export_test::slurp(std::string(KORVANE_DATA_DIR) + "/" + shell::SCREEN_FILE);
    return Picture(file.begin(), file.begin() + display::VISIBLE_BYTES);
}

struct Case {
    const char* what;
    std::function<Picture()> picture;
    bool shows_text;  // whether some item reads as text
};

const Case CASES[] = {
    {"the demo issue's menu", demo_menu, true},
    {"random bytes",
     [] {
         Picture p(W * H, 0);
         noise(p, 1, {}, 100, 150, 200, 190);
         return p;
     },
     false},
    {"random pixels of two marks and two colours around text",
     [] {
         Picture p(W * H, 0);
         noise(p, 2, {0, 5, 33, 34}, 40, 40, 260, 140);
         text(p, "3 blue", 80, 70, 5);
         text(p, "..", 150, 100, 33);
         return p;
     },
     true},
    {"a repeating short pattern",
     [] {
         Picture p(W * H, 0);
         repeat(p, {32, 7, 0}, 0, 60);
         repeat(p, {35}, 61, 80);
         repeat(p, {0, 33}, 81, 120);
         return p;
     },
     false},
    {"line pieces in stripes, the pattern holding a mark",
     [] {
         Picture p(W * H, 0);
         repeat(p, {0, 0, 0, 7, 7, 0, 0, 33}, 200, 260);
         return p;
     },
     true},
    {"the same glyph in every cell",
     [] {
         Picture p(W * H, 0);
         for (int y = 100; y < 196; y += 16) text(p, std::string(30, 'k'), 40, y, 9);
         frame(p, 3, 38, 98, 282, 197);
         return p;
     },
     true},
    {"a picture full of one item's mark",
     [] {
         Picture p(W * H, 35);
         text(p, "4 title", 100, 100, 7, 35);
         text(p, "other", 300, 300, 36, 35);
         ink(p, 'x', 400, 100, 35);
         frame(p, 4, 290, 290, 360, 330);
         return p;
     },
     true},
    {"glyphs in several colours over each other",
     [] {
         Picture p(W * H, 0);
         ink(p, 69, 100, 100, 9);    // a rule of the line pieces
         ink(p, '.', 100, 100, 10);  // below it, ink apart
         ink(p, '.', 200, 100, 38);  // in item 6's mark, before a rule in another colour
         ink(p, 69, 200, 100, 11);
         ink(p, 125, 240, 100, 12);  // two codes of one glyph
         ink(p, 'a' + 1, 280, 100, 13);
         ink(p, 'a' + 2, 280, 100, 14);  // over part of the one before
         text(p, "ab", 300, 100, 15);
         ink(p, 'c', 300, 100, 16);
         frame(p, 6, 90, 90, 340, 125);
         frame(p, 7, 195, 95, 260, 120);
         return p;
     },
     true},
    {"frames over each other, lines alike and a stray pixel",
     [] {
         Picture p(W * H, 0);
         frame(p, 12, 20, 380, 120, 420);
         frame(p, 13, 110, 380, 220, 420);
         text(p, "ab", 30, 390, 7);
         text(p, "cd", 60, 400, 7);  // as many letters a line lower
         text(p, "x", 114, 390, 7);  // inside item 14's frame, a pixel beyond item 13's
         text(p, "e", 150, 395, 8);
         p[395 * W + 150] = 8;  // the ink's colour in its cell's corner
         text(p, "f", 170, 395, 8);
         return p;
     },
     true},
    {"two glyphs with touching ink",
     [] {
         Picture p(W * H, 0);
         text(p, "12 ab", 100, 300, 7);
         for (int i = 0; i < 4; ++i) ink(p, 69, 160 + 8 * i, 300, 7);   // one long rule
         for (int j = 0; j < 3; ++j) ink(p, 70, 220, 280 + 16 * j, 7);  // one long bar
         ink(p, 97, 240, 300, 7);
         ink(p, 97, 245, 300, 7);  // 5 pixels on, its ink meeting the one before
         frame(p, 11, 96, 270, 300, 340);
         return p;
     },
     true},
    {"spans a glyph's size and smaller",
     [] {
         Picture p(W * H, 0);
         text(p, "ab", 100, 100, 7);
         p[100 * W + 100] = 34;                                                // one pixel
         for (int y = 90; y < 130; ++y) p[y * W + 100] = p[y * W + 106] = 35;  // 7 across
         for (int x = 90; x < 140; ++x) p[99 * W + x] = p[113 * W + x] = 36;   // 15 down
         text(p, "c", 200, 200, 7);
         p[200 * W + 200] = p[215 * W + 207] = 37;  // the corners of its cell
         return p;
     },
     true},
    {"glyphs at the picture's edges",
     [] {
         Picture p(W * H, 0);
         frame(p, 0, 0, 0, 60, 40);
         frame(p, 5, 580, 0, W - 1, 40);
         frame(p, 9, 0, 440, 60, H - 1);
         frame(p, 17, 580, 440, W - 1, H - 1);
         text(p, "ab", 0, 0, 7);
         text(p, "cd", W - 16, 0, 7);
         text(p, "ef", 0, H - 16, 7);
         text(p, "gh", W - 16, H - 16, 7);
         return p;
     },
     true},
};

class MenuTitles : public testing::TestWithParam<Case> {};

TEST_P(MenuTitles, ReadAsEveryGlyphTriedEverywhere) {
    const Picture picture = GetParam().picture();
    const auto titles = issue_export::menu_titles(picture.data());
    const auto unnamed = issue_export::menu_titles(Picture(W * H, 0).data());
    bool shows_text = false;
    for (int item = 0; item < shell::MENU_ITEMS; ++item) {
        const std::string plain = plain_item_text(picture.data(), item);
        EXPECT_EQ(plain, issue_export::menu_item_text(picture.data(), item)) << "item " << item;
        EXPECT_EQ(plain.empty() ? unnamed[item] : plain, titles[item]) << "item " << item;
        shows_text |= !plain.empty();
    }
    EXPECT_EQ(GetParam().shows_text, shows_text);
}

INSTANTIATE_TEST_SUITE_P(Pictures, MenuTitles, testing::ValuesIn(CASES), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
});

}  // namespace
