// The glyph sheet, the stored palettes and the intro and end screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "display/palettes.h"
#include "issue/article_source.h"
#include "reader/glyph_sheet.h"
#include "shell/intro_screen.h"

namespace {

// Compares the glyph sheet, the two palettes and the text screens with fixed values. The glyph
// tests read ink through glyph_line, which packs the eight columns of one line into a byte with
// column 0 in the top bit, so the left edge of a cell is 0x80 and the right edge 0x01. The screen
// tests read a TextScreen as pairs of bytes, character then colour, with 160 bytes to a row of 80
// cells. No test changes anything that another one reads.
uint8_t glyph_line(int g, int y) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) bits = static_cast<uint8_t>(bits << 1 | reader::glyph_ink(g, x, y));
    return bits;
}

TEST(GlyphSheet, ExampleGlyphsByteForByte) {
    const struct {
        int code;
        uint8_t lines[16];
    } examples[] = {
        {97,
         {0x00, 0x7C, 0x0E, 0xEE, 0xEE, 0xEE, 0xFE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
          0x00}},
        {48,
         {0x00, 0x7C, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x7C,
          0x00}},
        {65,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x1F, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
          0x18}},
    };
    // Code 97 draws a capital A although it is the code of 'a'. Code 65 is no letter but a
    // line-drawing corner: 0x18 is ink in columns 3 and 4, 0x1F in columns 3 to 7.
    for (const auto& g : examples)
        for (int y = 0; y < 16; ++y)
            EXPECT_EQ(glyph_line(g.code, y), g.lines[y]) << g.code << " line " << y;
}

TEST(GlyphSheet, RepertoireAndStyle) {
    auto blank = [](int g) {
        for (int y = 0; y < 16; ++y)
            if (glyph_line(g, y)) return false;
        return true;
    };
    // Codes above 32 that have no ink. The comparison below works both ways, so giving one of
    // these a drawing fails just as losing a drawn glyph does.
    const std::set<int> blanks = {36, 37, 38, 60, 62, 64, 92, 93, 94, 95, 96};
    for (int g = 0; g < 128; ++g) {
        const bool expect_blank = g <= 32 || blanks.count(g);
        EXPECT_EQ(blank(g), expect_blank) << g;
    }
    // letters and digits: columns 0..6, lines 1..14 (only the 4's crossbar reaches column 7)
    std::vector<int> letters_and_digits;
    for (int g = '0'; g <= '9'; ++g) letters_and_digits.push_back(g);
    for (int g = 'a'; g <= 'z'; ++g) letters_and_digits.push_back(g);
    for (int g : letters_and_digits) {
        EXPECT_EQ(glyph_line(g, 0) | glyph_line(g, 15), 0) << g;
        for (int y = 1; y < 15; ++y)
            if (g != '4') {
                EXPECT_EQ(glyph_line(g, y) & 1, 0) << g;
            }
    }
    EXPECT_EQ(glyph_line('4', 9) & 1, 1);
    // line-drawing pieces reach the cell edges where they join
    const struct {
        int code;
        bool up, down, left, right;
    } pieces[] = {{65, 0, 1, 0, 1}, {66, 0, 1, 1, 0}, {67, 1, 0, 0, 1}, {68, 1, 0, 1, 0},
                  {69, 0, 0, 1, 1}, {70, 1, 1, 0, 0}, {71, 0, 1, 1, 1}, {72, 1, 0, 1, 1},
                  {73, 1, 1, 0, 1}, {74, 1, 1, 1, 0}, {75, 1, 1, 1, 1}};
    for (const auto& p : pieces) {
        EXPECT_EQ(glyph_line(p.code, 0) == 0x18, p.up) << p.code;
        EXPECT_EQ(glyph_line(p.code, 15) == 0x18, p.down) << p.code;
        EXPECT_EQ((glyph_line(p.code, 7) & 0x80) != 0, p.left) << p.code;
        EXPECT_EQ((glyph_line(p.code, 8) & 0x01) != 0, p.right) << p.code;
    }
    // the builder's text mapping: capitals at the lower-case codes
    EXPECT_EQ(issue::glyph_code_of('A'), 97);
    EXPECT_EQ(issue::glyph_code_of('q'), 'q');
    // '&' is 38 and '@' is 64, both among the blank codes above; -1 reports them instead of a code
    // that would draw nothing.
    EXPECT_EQ(issue::glyph_code_of('&'), -1);
    EXPECT_EQ(issue::glyph_code_of('@'), -1);
}

TEST(Palettes, FixedEntries) {
    const display::Palette& r = display::READER_PALETTE;
    // An entry is three consecutive components, so entry 29 starts at index 87.
    auto rgb = [](const display::Palette& p, int e) {
        return std::array<int, 3>{p[3 * e], p[3 * e + 1], p[3 * e + 2]};
    };
    EXPECT_EQ(rgb(r, 1), (std::array<int, 3>{0, 0, 42}));
    EXPECT_EQ(rgb(r, 6), (std::array<int, 3>{42, 21, 0}));
    EXPECT_EQ(rgb(r, 14), (std::array<int, 3>{63, 63, 21}));
    EXPECT_EQ(rgb(r, 29), (std::array<int, 3>{6, 17, 27}));
    EXPECT_EQ(rgb(r, 30), (std::array<int, 3>{18, 28, 42}));
    for (int e = 32; e < 64; ++e) EXPECT_EQ(rgb(r, e), (std::array<int, 3>{0, 0, 20})) << e;
    for (int e = 250; e < 253; ++e) EXPECT_EQ(rgb(r, e), (std::array<int, 3>{20, 28, 28}));
    for (int e = 253; e < 256; ++e) EXPECT_EQ(rgb(r, e), (std::array<int, 3>{0, 0, 0}));
    const display::Palette& m = display::MENU_PALETTE;
    EXPECT_EQ(rgb(m, 0), (std::array<int, 3>{0, 0, 0}));
    // One entry for each of the 18 menu items, item 0 at 32 and item 17 at 49, stored as black.
    for (int e = 32; e < 50; ++e) EXPECT_EQ(rgb(m, e), (std::array<int, 3>{0, 0, 0})) << e;
    // A VGA palette component is six bits wide, so 63 is full brightness.
    for (int v : r) EXPECT_LE(v, 63);
    for (int v : m) EXPECT_LE(v, 63);
}

TEST(TextScreens, IntroUsesItsColoursOnBlackAndSaysHowToGoOn) {
    const shell::TextScreen& s = shell::intro_text_screen();
    const std::set<int> allowed = {1, 3, 4, 5, 7, 8, 9, 11, 13, 15};
    std::string text;
    for (size_t i = 0; i < s.size(); i += 2) {
        // Upper case makes the searches below independent of the screen's spelling. Rows are
        // joined without a break.
        text += static_cast<char>(std::toupper(s[i]));
        if (s[i] != ' ') {
            EXPECT_TRUE(allowed.count(s[i + 1])) << "cell " << i / 2;
        }
        // The high four bits are the background, which shows behind a space too, so this check is
        // outside the test for visible characters.
        EXPECT_EQ(s[i + 1] & 0xF0, 0) << "cell " << i / 2;
    }
    for (const char* needed : {"KORVANE", "386", "VESA", "512 KB", "1 MB", "GREETINGS"})
        EXPECT_NE(text.find(needed), std::string::npos) << needed;
    EXPECT_NE(text.find("PRESS THE SPACE BAR"), std::string::npos);
}

TEST(TextScreens, ArtMarkupAndMistakes) {
    // The block characters take several bytes in the source but one cell on the screen. Row 0 is
    // full block, light shade, space and 'a', which puts 'a' in cell 3 at byte 6. The newline
    // moves to byte 160, and cell 81, which the art does not reach, stays a space in colour 7.
    const shell::TextScreen s = shell::text_screen_from_art("{9}█░ a\n{13}·");
    EXPECT_EQ(s[0], 0xDB);
    EXPECT_EQ(s[1], 9);
    EXPECT_EQ(s[2], 0xB0);
    EXPECT_EQ(s[6], 'a');
    EXPECT_EQ(s[160], 0xFA);
    EXPECT_EQ(s[161], 13);
    EXPECT_EQ(s[162], ' ');
    EXPECT_EQ(s[163], 7);
    // In order: a row of 81 characters, a colour number out of range, a character with no code on
    // the screen, and an x on the row after the fiftieth.
    for (const std::string& bad : {std::string(81, 'x'), std::string("ok\n{99}x"), std::string("€"),
                                   "a" + std::string(50, '\n') + "x"}) {
        EXPECT_THROW(shell::text_screen_from_art(bad), std::invalid_argument) << bad;
    }
}

// Empty lines at the start are rows like any other, and a mistake is named by its line.
TEST(TextScreens, LeadingEmptyLinesAreRows) {
    const shell::TextScreen s = shell::text_screen_from_art("\n\n{12}x");
    EXPECT_EQ(s[2 * 160], 'x');
    EXPECT_EQ(s[2 * 160 + 1], 12);
    try {
        shell::text_screen_from_art("\n\n{99}x");
        // Reached only if nothing was thrown. EXPECT_THROW would not give access to the message,
        // hence the try block.
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("line 3:"), std::string::npos) << e.what();
    }
}

}  // namespace
