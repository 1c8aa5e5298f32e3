// The markup of an article's source line read into marks: the glyphs it shows in their colours,
// picture codes, explicit row breaks and the page number fields of a page header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace issue {

// "name:line:column: ", the start of every message about a place in a source file.
std::string source_at(const std::string& name, int line, int column);

struct Mark {
    enum Kind : uint8_t { GLYPH, PICTURE, BREAK, PAGE_NUMBER, PAGE_COUNT };
    Kind kind;
    uint8_t code;      // the glyph code, or the picture code (small 80h + n, large 90h + n)
    uint8_t colour;    // the colour in force
    int line, column;  // where the mark stands in its file, columns counted from 1
};

// What a line may hold besides glyphs and colours.
struct MarkupAllows {
    bool pictures = false;      // {small N}, {large N}
    bool breaks = false;        // {break}
    bool page_numbers = false;  // {page}, {pages}
    const char* context = "";   // where the line stands, for messages ("in a row", ...)
};

// Reads the text of a line that starts at first_column; colour is the colour in force before it
// and after it. Throws BuildError naming name:line:column for a character the font lacks and for
// markup that is unknown or not allowed.
std::vector<Mark> read_marks(std::string_view text, const std::string& name, int line,
                             int first_column, int& colour, const MarkupAllows& allows);

// True for the glyphs of the letters (the font's capitals, at the codes of 'a'..'z').
inline bool is_letter_code(uint8_t code) { return code >= 'a' && code <= 'z'; }

}  // namespace issue
