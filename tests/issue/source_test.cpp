// Reading article sources: the markup, the glyph codes it gives, and the messages for mistakes.
#include <gtest/gtest.h>

#include <string>

#include "issue/article_source.h"
#include "issue/build_error.h"

namespace {

using issue::parse_article;

// Gives the text of the BuildError that parsing raised, or an empty string when the parse went
// through. The table of mistakes looks for non-empty texts, so a mistake that is accepted fails
// its case there.
std::string error_of(const std::string& text) {
    try {
        parse_article(text, "art.txt");
    } catch (const issue::BuildError& e) {
        return e.what();
    }
    return "";
}

TEST(ArticleSource, MapsTextSymbolsPicturesAndColours) {
    const auto a = parse_article(
        "@title Test\n"
        "aZ 09!?\n"
        "{4}{tl}{h}{tr}{pic}{ball}{ornament}{copyright}{tm}\n"
        "x{12}y\n"
        "@page\n"
        "{small 3}\n",
        "art.txt");
    ASSERT_EQ(a.pages.size(), 2u);
    EXPECT_EQ(a.title, "Test");
    const auto& p = a.pages[0];
    const uint8_t row0[] = {'a', 'z', ' ', '0', '9', '!', '?'};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(p.codes[i], row0[i]) << i;
    // The eight names after {4} give twelve codes, so some fill more than one cell. The colour
    // markup fills none: cell 80, the first of row 1, already holds the 65 of {tl}.
    const uint8_t row1[] = {65, 69, 66, 86, 87, 88, 89, 125, 126, 127, 123, 124};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(p.codes[80 + i], row1[i]) << i;
        EXPECT_EQ(p.colours[80 + i], 4) << i;
    }
    EXPECT_EQ(p.colours[0], 7);    // a page starts in colour 7
    EXPECT_EQ(p.colours[160], 4);  // the colour stays across rows
    EXPECT_EQ(p.colours[161], 12);
    EXPECT_EQ(p.codes[240], ' ');  // rows not written are spaces
    // A small picture n is stored as 0x80 + n and a large one as 0x90 + n: {small 3} gives 0x83,
    // {large 15} below gives 0x9F.
    EXPECT_EQ(a.pages[1].codes[0], 0x83);
    EXPECT_EQ(parse_article("@title T\n{large 15}\n", "a").pages[0].codes[0], 0x9F);
}

TEST(ArticleSource, BlankRowsPastTheLastAndWindowsLineEndsAreAccepted) {
    std::string text = "@title T\r\n";
    for (int r = 0; r < 25; ++r) text += "row\r\n";
    text += "   \r\n\r\n@page\r\nnext\r\n";
    const auto a = parse_article(text, "a");
    ASSERT_EQ(a.pages.size(), 2u);
    EXPECT_EQ(a.pages[0].codes[24 * 80 + 2], 'w');
    EXPECT_EQ(a.pages[1].codes[0], 'n');
}

TEST(ArticleSource, MistakesNameFileLineAndColumn) {
    const std::string rows25 = [] {
        std::string s;
        for (int r = 0; r < 25; ++r) s += "x\n";
        return s;
    }();
    const struct {
        std::string text, where, what;
    } cases[] = {
        {"@title T\nok\nab & c\n", "art.txt:3:4:", "'&' is not in the font"},
        {"@title T\n\tx\n", "art.txt:2:1:", "a tab"},
        {"@title T\nnaïve\n", "art.txt:2:3:", "not in the font"},
        {"@title T\n{5}x{wave}\n", "art.txt:2:5:", "unknown markup {wave}"},
        {"@title T\n{16}x\n", "art.txt:2:1:", "not 0..15"},
        {"@title T\nx{red\n", "art.txt:2:2:", "without a closing"},
        {"@title T\n" + std::string(80, 'a') + "b\n", "art.txt:2:81:", "longer than 80"},
        {"@title T\n" + rows25 + "late\n", "art.txt:27:1:", "at most 25 rows"},
        {"@title T\n" + std::string(14, '\n') + "{small 1}\n", "art.txt:16:1:", "rows 0..13"},
        {"@title T\n" + std::string(66, ' ') + "{small 1}\n", "art.txt:2:67:", "right edge"},
        {"@title T\n" + std::string(21, ' ') + "{large 2}\n", "art.txt:2:22:", "right edge"},
        {"@title T\n{small 1}\n\n     text here\n", "art.txt:2:1:", "row 2 column 5"},
        {"@title T\n{small 1}" + std::string(20, ' ') + "{small 2}\n",
         "art.txt:2:30:", "at most one small"},
        {"@title T\n{small 16}\n", "art.txt:2:1:", "0..15"},
        {"no title\n", "art.txt:1:1:", "@title"},
        {"@title " + std::string(23, 'a') + "\n", "art.txt:1:8:", "1..22"},
        {"@title Fish & chips\n", "art.txt:1:13:", "'&'"},
    };
    for (const auto& c : cases) {
        const std::string e = error_of(c.text);
        EXPECT_NE(e.find(c.where), std::string::npos) << c.text << "\n-> " << e;
        EXPECT_NE(e.find(c.what), std::string::npos) << c.text << "\n-> " << e;
    }
}

TEST(ArticleSource, PicturesMayOverlapEachOther) {
    // a large picture over a small one: the small one's code lies inside the large area
    const auto a = parse_article("@title T\n{large 0}" + std::string(10, ' ') + "{small 4}\n", "a");
    EXPECT_EQ(a.pages[0].codes[0], 0x90);
    // {large 0} takes one cell of its row and the ten spaces take cells 1 to 10, which puts {small
    // 4} in cell 11.
    EXPECT_EQ(a.pages[0].codes[11], 0x84);
}

}  // namespace
