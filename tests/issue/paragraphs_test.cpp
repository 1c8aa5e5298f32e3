// Articles written as paragraphs: how the builder wraps, hyphenates and breaks them into pages,
// around the pictures, within the article's fixed page count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issue/article_source.h"
#include "issue/build_error.h"

namespace {

using issue::parse_article;

// A page's rows as text: glyphs as their characters (letters small), a picture's corner as S or
// L, trailing blanks cut.
std::vector<std::string> rows_of(const issue::Page& page) {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
        std::string row;
        for (int c = 0; c < 80; ++c) {
            const uint8_t code = page.codes[r * 80 + c];
            row += code >= 0x90 ? 'L' : code >= 0x80 ? 'S' : static_cast<char>(code);
        }
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string error_of(const std::string& body, int pages = 0) {
    try {
        parse_article("@title T\n" + body, "art.txt", pages);
    } catch (const issue::BuildError& e) {
        return e.what();
    }
    return "";
}

TEST(Paragraphs, WrapWordsAndHyphenateInTheTableOfCases) {
    const struct {
        const char* what;
        std::string body;
        std::vector<std::string> rows;  // the page's first rows
    } cases[] = {
        {"words fill a row with one space between them; a line's end is a space",
         "@text 0 60\nthe  quick brown fox\njumps over the lazy dog\n",
         {"the quick brown fox", "jumps over the lazy", "dog"}},
        {"a word that does not fit is hyphenated where the rest of the row takes its head",
         "@text 0 60\nabc defgh hyphenation\n",
         {"abc defgh hyphen-", "ation"}},
        {"a word's own hyphen breaks it without another",
         "@text 0 60\nabcdefghijk well-known\n",
         {"abcdefghijk well-", "known"}},
        {"a word no row can hold is cut where the row ends",
         "@text 0 60\nab " + std::string(45, 'x') + " cd\n",
         {"ab", std::string(20, 'x'), std::string(20, 'x'), "xxxxx cd"}},
        {"a word without a place to hyphenate goes whole to the next row",
         "@text 0 60\nabc defgh rhythms\n",
         {"abc defgh rhythms"}},
        {"{break} ends a row; two make an empty row",
         "@text\none{break}two{break}{break}three\n",
         {"one", "two", "", "three"}},
        {"a blank line ends a paragraph; the next starts after one blank row",
         "@text\none\n\n\n\ntwo\n",
         {"one", "", "two"}},
        {"a colour change inside a word keeps it one word, hyphenated as one",
         "@text 0 60\nabcdefghijklmn {12}red{10}green\n",
         {"abcdefghijklmn red-", "green"}},
        {"and with room for it the word stays whole",
         "@text 0 60\nabc {12}red{10}green\n",
         {"abc redgreen"}},
        {"margins: two columns left, the row ends two before the edge",
         "@text 2 58\nthe quick brown fox jumps\n",
         {"  the quick brown fox", "  jumps"}},
        {"rows laid by hand, then paragraphs, then rows again",
         "by hand\n@text 0 60\nthe quick brown fox jumps\n@rows\n   again\n",
         {"by hand", "the quick brown fox", "jumps", "   again"}},
    };
    for (const auto& c : cases) {
        const auto a = parse_article("@title T\n" + c.body, "art.txt");
        const auto rows = rows_of(a.pages[0]);
        for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(rows[r], c.rows[r]) << c.what;
        for (size_t r = c.rows.size(); r < 25; ++r) EXPECT_EQ(rows[r], "") << c.what << " " << r;
    }
}

TEST(Paragraphs, ColoursRunThroughWordsAndTheHyphenTakesTheLetterBefore) {
    const auto a = parse_article("@title T\n@text 0 60\n{3}abc defgh {12}hyph{10}enation\n", "a");
    const auto& p = a.pages[0];
    EXPECT_EQ(rows_of(p)[0], "abc defgh hyphen-");
    for (int c = 10; c < 14; ++c) EXPECT_EQ(p.colours[c], 12) << c;  // h y p h
    for (int c = 14; c < 17; ++c) EXPECT_EQ(p.colours[c], 10) << c;  // e n -
    EXPECT_EQ(p.colours[0], 3);
    EXPECT_EQ(p.colours[80], 10);  // "ation" on the next row
    // the symbols of rows are glyphs of paragraphs' words too
    const auto b = parse_article("@title T\n@text\n{star}{h}{h} x\n", "b");
    EXPECT_EQ(b.pages[0].codes[0], 80);
    EXPECT_EQ(b.pages[0].codes[4], 'x');
}

TEST(Paragraphs, GoAroundSmallPicturesAndUnderLargeOnes) {
    const std::string words = repeat("word ", 400);
    {  // beside a small picture on the right: 12 picture rows and a blank one, then full rows
        const auto a = parse_article("@title T\n@text\n@small 4 right\n" + words, "a");
        const auto rows = rows_of(a.pages[0]);
        EXPECT_EQ(a.pages[0].codes[65], 0x84);
        for (int r = 0; r <= 12; ++r) EXPECT_EQ(rows[r].size(), r == 0 ? 66u : 59u) << r;
        for (int r = 13; r < 25; ++r) EXPECT_EQ(rows[r].size(), 79u) << r;
    }
    {  // on the left: the text starts two cells right of it
        const auto a = parse_article("@title T\n@text\n@small 4 left\n" + words, "a");
        const auto rows = rows_of(a.pages[0]);
        EXPECT_EQ(a.pages[0].codes[0], 0x84);
        for (int r = 1; r <= 12; ++r)
            EXPECT_EQ(rows[r], std::string(17, ' ') + repeat("word ", 12).substr(0, 59)) << r;
        EXPECT_EQ(rows[13].substr(0, 4), "word");
    }
    {  // under a large picture in the middle: the room beside it is too narrow for text
        const auto a = parse_article("@title T\n@text\nfirst\n\n@large 2\n" + words, "a");
        const auto rows = rows_of(a.pages[0]);
        EXPECT_EQ(rows[0], "first");
        EXPECT_EQ(a.pages[0].codes[2 * 80 + 10], 0x92);  // after the paragraph's blank row
        EXPECT_EQ(rows[2], std::string(10, ' ') + "L");
        for (int r = 3; r <= 10; ++r) EXPECT_EQ(rows[r], "") << r;
        EXPECT_EQ(rows[11].substr(0, 9), "word word");
    }
    {  // a picture that comes below row 13 waits for the next page; the text goes on here
        const auto a = parse_article("@title T\n@text\n" + repeat("word ", 16 * 14) +
                                         "\n\n@small 1\n" + repeat("more ", 16 * 3),
                                     "a");
        const auto first = rows_of(a.pages[0]);
        EXPECT_EQ(first[15].substr(0, 4), "more");
        ASSERT_EQ(a.pages.size(), 2u);
        EXPECT_EQ(rows_of(a.pages[1])[0], std::string(65, ' ') + "S");
    }
}

TEST(Paragraphs, BreakPagesKeepTheColourAndPadToTheFixedCount) {
    // 16 words a row: 25 rows fill a page, the next word starts page 2, still in colour 12
    const auto a =
        parse_article("@title T\n@text\n{12}" + repeat("word ", 16 * 25) + "last\n", "a", 3);
    ASSERT_EQ(a.pages.size(), 3u);
    EXPECT_EQ(a.filled_pages, 2);
    EXPECT_EQ(rows_of(a.pages[0])[24].size(), 79u);
    EXPECT_EQ(rows_of(a.pages[1])[0], "last");
    EXPECT_EQ(a.pages[1].colours[0], 12);
    EXPECT_EQ(rows_of(a.pages[2]), rows_of(issue::Page{}));
    // a paragraph that starts a page has no blank row above it; @page starts in colour 7 again
    const auto b = parse_article(
        "@title T\n@text\n" + repeat("word ", 16 * 25) + "\n\nnext\n@page\nnew\n", "b");
    EXPECT_EQ(rows_of(b.pages[1])[0], "next");
    EXPECT_EQ(rows_of(b.pages[2])[0], "new");
    EXPECT_EQ(b.pages[2].colours[0], 7);
}

TEST(Paragraphs, ExactlyFullFitsAndOneRowOverSaysByHowMuch) {
    const std::string full = "@text\n" + repeat("word ", 16 * 25);
    EXPECT_EQ(error_of(full, 1), "");
    EXPECT_EQ(error_of(full + "\n\n\n", 1), "");  // blank rows after the text take no room
    EXPECT_EQ(error_of(full + "over\n", 1),
              "art.txt:3:2001: the article has 1 page; from here on its text is 1 row and 1 page "
              "over them");
    EXPECT_EQ(error_of(full + repeat("word ", 16 * 26) + "\n", 1),
              "art.txt:3:2001: the article has 1 page; from here on its text is 26 rows and 2 "
              "pages over them");
    // rows laid by hand are counted the same way
    EXPECT_EQ(error_of("a\n@page\nb\n@page\nc\n\nd\n", 2),
              "art.txt:6:1: the article has 2 pages; from here on its text is 3 rows and 1 page "
              "over them");
    EXPECT_EQ(error_of("a\n@page\n", 1),  // an empty page is one too many as well
              "art.txt:3:1: the article has 1 page; from here on its text is 0 rows and 1 page "
              "over them");
}

TEST(Paragraphs, HeadersShowOnEveryPageAfterThemWithTheirNumbers) {
    const auto a = parse_article("@title T\nfirst page\n@header {15}news {8}{page}/{pages}\n" +
                                     std::string("@text\n") + repeat("word ", 16 * 25),
                                 "a", 4);
    EXPECT_EQ(rows_of(a.pages[0])[0], "first page");
    const auto second = rows_of(a.pages[1]);
    EXPECT_EQ(second[0], "news 2/4");
    EXPECT_EQ(second[1], "");
    EXPECT_EQ(second[2].substr(0, 4), "word");
    EXPECT_EQ(a.pages[1].colours[0], 15);
    EXPECT_EQ(a.pages[1].colours[5], 8);
    EXPECT_EQ(a.filled_pages, 2);
    EXPECT_EQ(rows_of(a.pages[2])[0], "");  // padding pages stay empty
    // a header before anything else on a page is that page's too
    const auto b = parse_article("@title T\n@header {page}\nfirst\n@page\n", "b");
    EXPECT_EQ(rows_of(b.pages[0])[0], "1");
    EXPECT_EQ(rows_of(b.pages[0])[2], "first");
    EXPECT_EQ(rows_of(b.pages[1])[0], "2");
}

TEST(Paragraphs, MistakesNameFileLineAndColumn) {
    const struct {
        std::string body, where, what;
    } cases[] = {
        {"@text\nsee {small 1} here\n", "art.txt:3:5:", "{small 1} cannot stand in a paragraph"},
        {"one{break}\n", "art.txt:2:4:", "{break} breaks a paragraph's row"},
        {"{page}\n", "art.txt:2:1:", "{page} is for @header lines only"},
        {"@header " + std::string(81, 'x') + "\n@page\n", "art.txt:2:89:", "longer than 80"},
        {"@header {small 2}\n", "art.txt:2:9:", "cannot stand in a header"},
        {"@small 1\n", "art.txt:2:1:", "@small places a picture in paragraphs (after @text)"},
        {"@text\n@small 16\n", "art.txt:3:8:", "0..15"},
        {"@text\n@large 1 top\n", "art.txt:3:10:", "left, right or centre"},
        {"@text 40 30\n", "art.txt:2:7:", "at least 20 columns"},
        {"@text x\n", "art.txt:2:7:", "a number of columns"},
        {"@page 2\n", "art.txt:2:7:", "@page takes nothing after it"},
        {"@txt\n", "art.txt:2:1:", "unknown line \"@txt\""},
        {"@text\nfine &\n", "art.txt:3:6:", "'&' is not in the font"},
    };
    for (const auto& c : cases) {
        const std::string e = error_of(c.body);
        EXPECT_NE(e.find(c.where), std::string::npos) << c.body << "\n-> " << e;
        EXPECT_NE(e.find(c.what), std::string::npos) << c.body << "\n-> " << e;
    }
}

}  // namespace
