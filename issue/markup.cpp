/*
 * Turns one line of article text into a list of marks, each a glyph, picture, break or page field
 * with its colour and its place in the source. read_marks walks the characters once: plain ones go
 * through glyph_code_of, while a word in braces is tried as a colour number, a picture, a break, a
 * page field and last as a symbol name. The colour lives in the caller's variable, so it carries
 * over to the next line that is read with the same one. glyph_codes is the shorter route for text
 * without markup; both put the place in front of their BuildError messages.
 */
#include "issue/markup.h"

#include <charconv>
#include <optional>

#include "issue/article_source.h"
#include "issue/build_error.h"

namespace issue {
namespace {

struct Symbol {
    std::string_view name;
    std::vector<uint8_t> codes;
};

// The table is built on the first call and kept. A name may stand for several codes, given in
// order: "pic" yields 86 and then 87.
const std::vector<Symbol>& symbols() {
    static const std::vector<Symbol> table = {
        {"tl", {65}},
        {"tr", {66}},
        {"bl", {67}},
        {"br", {68}},
        {"h", {69}},
        {"v", {70}},
        {"tee-down", {71}},
        {"tee-up", {72}},
        {"tee-right", {73}},
        {"tee-left", {74}},
        {"cross", {75}},
        {"arrow-down", {76}},
        {"arrow-up", {77}},
        {"arrow-right", {78}},
        {"arrow-left", {79}},
        {"star", {80}},
        {"box", {81}},
        {"ring", {82}},
        {"disc", {83}},
        {"pyramid", {84}},
        {"bar", {85}},
        {"pic", {86, 87}},
        {"ball", {88, 89}},
        {"chevrons-right", {90}},
        {"chevrons-left", {91}},
        {"copyright", {123}},
        {"tm", {124}},
        {"ornament", {125, 126, 127}},
    };
    return table;
}

// The whole word has to be one decimal number. "12" gives 12, while "12a", an empty word and a
// value too large for int give nullopt, so that the caller can try the word as something else.
std::optional<int> number(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::string describe(char ch) {
    // A plain char above 127 may be negative, so it is made unsigned first; the byte E9h is then
    // reported as 233.
    const auto u = static_cast<unsigned char>(ch);
    if (u == '\t') return "a tab";
    if (u < 32 || u >= 127) return "the byte " + std::to_string(u);
    return std::string("'") + ch + "'";
}

}  // namespace

std::string source_at(const std::string& name, int line, int column) {
    return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

// Small and capital letters share a code: 'A' and 'a' both give 97. Characters without a glyph
// give -1, and the braces are among them, so in glyph_codes a '{' is an error and not markup.
int glyph_code_of(char ch) {
    if (ch >= 'a' && ch <= 'z') return ch;
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
    if (ch >= '0' && ch <= '9') return ch;
    switch (ch) {
        case ' ':
        case '!':
        case '"':
        case '#':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case '-':
        case '.':
        case '/':
        case ':':
        case ';':
        case '=':
        case '?': return ch;
        default: return -1;
    }
}

std::vector<uint8_t> glyph_codes(std::string_view text, const std::string& name, int line,
                                 int first_column) {
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        const int code = glyph_code_of(text[i]);
        // The column names the offending character itself: with first_column 5, the third
        // character is reported at column 7.
        if (code < 0)
            throw BuildError(source_at(name, line, first_column + static_cast<int>(i)) +
                             describe(text[i]) + " is not in the font");
        codes.push_back(static_cast<uint8_t>(code));
    }
    return codes;
}

std::vector<Mark> read_marks(std::string_view text, const std::string& name, int line,
                             int first_column, int& colour, const MarkupAllows& allows) {
    std::vector<Mark> marks;
    // The lambda holds colour by reference, so a mark gets the colour in force at the moment it is
    // added.
    auto add = [&](Mark::Kind kind, uint8_t code, int column) {
        marks.push_back({kind, code, static_cast<uint8_t>(colour), line, column});
    };
    auto refuse = [&](int column, std::string_view word, const std::string& why) {
        throw BuildError(source_at(name, line, column) + "{" + std::string(word) + "} " + why);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const int column = first_column + static_cast<int>(i);
        const char ch = text[i];
        if (ch != '{') {
            const int code = glyph_code_of(ch);
            if (code < 0)
                throw BuildError(source_at(name, line, column) + describe(ch) +
                                 " is not in the font (letters, digits, space and " +
                                 "! \" # ' ( ) * + , - . / : ; = ? only)");
            add(Mark::GLYPH, static_cast<uint8_t>(code), column);
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string_view::npos)
            throw BuildError(source_at(name, line, column) + "'{' without a closing '}'");
        const std::string_view word = text.substr(i + 1, close - i - 1);
        // Moves to the closing brace, so that the loop's ++i goes on behind it. The column was
        // taken before and still points at the '{'.
        i = close;
        if (auto n = number(word)) {
            if (*n > 15)
                throw BuildError(source_at(name, line, column) + "colour {" + std::string(word) +
                                 "} is not 0..15");
            colour = *n;
            continue;
        }
        // Both prefixes are six characters long, so substr(6) is the number in either case: "large
        // 3" becomes 90h + 3 = 93h.
        if (word.starts_with("small ") || word.starts_with("large ")) {
            const bool large = word[0] == 'l';
            const auto n = number(word.substr(6));
            if (!n || *n > 15)
                throw BuildError(source_at(name, line, column) + "picture {" + std::string(word) +
                                 "}: the number must be 0..15");
            if (!allows.pictures)
                refuse(column, word,
                       std::string("cannot stand ") + allows.context +
                           " (in paragraphs a line \"@small N\" or \"@large N\" places one)");
            add(Mark::PICTURE,
                static_cast<uint8_t>(
                    (large ? reader::LARGE_PICTURE_CODE : reader::SMALL_PICTURE_CODE) + *n),
                column);
            continue;
        }
        if (word == "break") {
            if (!allows.breaks)
                refuse(column, word,
                       std::string("breaks a paragraph's row; it cannot stand ") + allows.context);
            add(Mark::BREAK, 0, column);
            continue;
        }
        if (word == "page" || word == "pages") {
            if (!allows.page_numbers) refuse(column, word, "is for @header lines only");
            add(word == "page" ? Mark::PAGE_NUMBER : Mark::PAGE_COUNT, 0, column);
            continue;
        }
        bool found = false;
        // All marks of a symbol carry the column of its '{', so a name with three codes gives
        // three marks at one place.
        for (const Symbol& s : symbols()) {
            if (s.name != word) continue;
            for (uint8_t code : s.codes) add(Mark::GLYPH, code, column);
            found = true;
            break;
        }
        if (!found)
            throw BuildError(source_at(name, line, column) + "unknown markup {" +
                             std::string(word) + "}");
    }
    return marks;
}

}  // namespace issue
