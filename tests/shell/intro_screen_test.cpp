#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/intro_screen.h"

// Text art also comes from an issue's author (the end screen): bytes that are not UTF-8, or a
// character cut short at the end of the file, are refused, never read past.
TEST(TextArt, BytesThatAreNotUtf8AreRefused) {
    const std::string cases[] = {
        std::string("ab\xE2", 3),        // a three-byte character cut after its first byte
        std::string("ab\xE2\x96", 4),    // ... and after its second
        std::string("\xF0\x9F\x98", 3),  // a four-byte one cut short
        std::string("a\x80z", 3),        // a continuation byte standing alone
        std::string("a\xE2zz", 4),       // a lead byte followed by plain characters
        std::string("a\xFFz", 3),        // a byte that UTF-8 never uses
    };
    for (const std::string& art : cases) {
        // A string_view of exactly the art, so nothing after it can be mistaken for its end.
        EXPECT_THROW(shell::text_screen_from_art(std::string_view(art)), std::invalid_argument)
            << testing::PrintToString(art);
    }
}

// The intro screen is drawn in exactly these foreground colours, each of them used.
TEST(TextArt, IntroScreenUsesEachOfItsColours) {
    const std::set<int> colours = {1, 3, 4, 5, 7, 8, 9, 11, 13, 15};
    std::set<int> used;
    const shell::TextScreen& s = shell::intro_text_screen();
    for (size_t i = 0; i < s.size(); i += 2) {
        if (s[i] != ' ') used.insert(s[i + 1]);
    }
    EXPECT_EQ(colours, used);
}
