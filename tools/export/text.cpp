/*
 * Turns an article's character cells into UTF-8 text. cell_text maps one code, row_text joins a
 * row of cells and cuts the blanks at its end, and pages, whole articles and the search JSON are
 * built from such rows. Page and article text keep a line for an empty row, while the JSON leaves
 * it out.
 */
#include "tools/export/text.h"

#include "reader/article_layout.h"
#include "reader/glyph_sheet.h"
#include "tools/export/markup.h"

namespace issue_export {

namespace {

// The glyphs that are not letters, digits or ASCII punctuation: the line pieces, arrows,
// symbols and the halves of the two-cell and three-cell pictures, from code 65 on.
constexpr const char* SYMBOLS[] = {
    "┌", "┐", "└", "┘", "─", "│", "┬", "┴", "├", "┤", "┼",  // 65..75: line pieces
    "↓", "↑", "→", "←",                                     // 76..79: arrows
    "✦", "▯", "⊙", "●", "▲", "▔",                           // 80..85: small symbols
    "▣", "▣",                                               // 86, 87: the picture symbol
    "◖", "◗",                                               // 88, 89: the ball
    "»", "«",                                               // 90, 91: double chevrons
};
constexpr uint8_t FIRST_SYMBOL = 65;
constexpr uint8_t FIRST_LETTER = 97;  // the font's capitals stand at the small letters' codes

}  // namespace

std::string cell_text(uint8_t code) {
    if (!reader::glyph_shows(code)) return " ";
    if (code >= FIRST_LETTER && code < FIRST_LETTER + 26)
        return std::string(1, static_cast<char>('A' + code - FIRST_LETTER));
    // Codes 65 to 91, which take in ASCII's capitals: 65 is a corner piece here, not an A, while
    // 97 has become A above.
    if (code >= FIRST_SYMBOL && code < FIRST_SYMBOL + std::size(SYMBOLS))
        return SYMBOLS[code - FIRST_SYMBOL];
    switch (code) {
        case 123: return "©";
        case 124: return "™";
        case 125: return "◆";  // 125..127: the ornament strip
        case 126: return "◈";
        case 127: return "◆";
        default: return std::string(1, static_cast<char>(code));  // ASCII punctuation, digits
    }
}

std::string row_text(const Article& article, int page, int row) {
    std::string line;
    // The cells lie page after page and, within a page, row after row.
    const size_t first = static_cast<size_t>(page) * reader::PAGE_CELLS +
                         static_cast<size_t>(row) * reader::PAGE_COLUMNS;
    // Counted in bytes, not columns, as a symbol takes several: an A, an arrow and two blanks make
    // 6 bytes, of which 4 are kept. For a row that shows nothing it stays 0, and the result is an
    // empty string.
    size_t kept = 0;
    for (int c = 0; c < reader::PAGE_COLUMNS; ++c) {
        const uint8_t code = article.chars[first + c];
        line += cell_text(code);
        if (reader::glyph_shows(code)) kept = line.size();
    }
    line.resize(kept);
    return line;
}

std::string page_text(const Article& article, int page) {
    std::string text;
    for (int r = 0; r < reader::PAGE_ROWS; ++r) text += row_text(article, page, r) + "\n";
    return text;
}

std::string article_text(const Article& article) {
    std::string text;
    // Each page ends in a line feed, so the form feed before the next one starts a line.
    for (int p = 0; p < article.page_count; ++p) text += (p ? "\f\n" : "") + page_text(article, p);
    return text;
}

std::string search_pages_json(const std::vector<Article>& articles) {
    std::string x = "[\n";
    for (const Article& a : articles)
        for (int p = 0; p < a.page_count; ++p) {
            std::string text;
            for (int r = 0; r < reader::PAGE_ROWS; ++r) {
                const std::string row = row_text(a, p, r);
                if (!row.empty()) text += row + "\n";
            }
            // x begins with two characters, so only a longer x already holds an entry and needs
            // the comma. Articles and pages count from 0 in the code and from 1 in the JSON: index
            // 2, page 0 gives article 3 and #page-1.
            x += std::string(x.size() > 2 ? ",\n" : "") +
                 "{\"article\":" + std::to_string(a.index + 1) +
                 ",\"page\":" + std::to_string(p + 1) + ",\"title\":" + json_string(a.title) +
                 ",\"href\":" + json_string(a.slug + ".html#page-" + std::to_string(p + 1)) +
                 ",\"text\":" + json_string(text) + "}";
        }
    return x + "\n]";
}

}  // namespace issue_export
