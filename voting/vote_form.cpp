#include "voting/vote_form.h"

#include <array>
#include <cstring>

#include "platform/cp437.h"

namespace voting {

namespace {

// The form template, row by row, in the characters the PC shows (code page 437 written as
// the Unicode characters it stands for). Rows not listed are empty.
struct TemplateRows {
    uint8_t first, last;
    std::string_view text;
};

constexpr std::string_view BOX_ROW = "                   │                   │                   │";
constexpr std::string_view RULE_4 =
    "───────────────────┼───────────────────┼───────────────────┼───────────────────";
constexpr std::string_view RULE_15 =
    "───────────────────┼───────────────────┼───────────────────┼────────────────────";

constexpr TemplateRows FORM_ROWS[] = {
    {0, 0, "                  ▐ ▌▌      Korvane Voter V2.0       ▐▐ ▌"},
    {1, 1, "───────────────────────────────────────────────────────────────────────────────"},
    {3, 3, "Top 10 Coder       │ Top 10 Composer   │ Top 10 Graphicans │ Top 10 Magazines"},
    {4, 4, RULE_4},
    {5, 14, BOX_ROW},
    {15, 15, RULE_15},
    {16, 16, "Top 10 Boards      │ Top 10 Games      │  Top 10 Tools     │  Top 10 Demos"},
    {17, 17, RULE_15},
    {18, 27, BOX_ROW},
    {28, 28, RULE_4},
    {29, 29, " Top 10 Intros     │ Top 10 Movies     │ Top 10 PC-Groups  │ Top 10 Girls"},
    {30, 30, RULE_4},
    {31, 40, BOX_ROW},
    {41, 41, "───────────────────┴───────────────────┴───────────────────┴────────────────────"},
    {42, 42, "Instruction:   'ESC'       = to exit and/or save votes to current drive"},
    {43, 43, "               'PAGE-UP'   = move a box forwards"},
    {44, 44, "               'PAGE-DOWN' = move a box backwards"},
    {45, 45, "────────────────────────────────────────────────────────────────────────────────"},
    {49, 49, " Korvane Voter V2.0  (c) 1995  Written by Tamsin Orrel of Quillframe Design"},
};

// Cells that are not bright white on black (0Fh).
struct AttributeRun {
    uint8_t row, first, last, attribute;
};

constexpr uint8_t TITLE_EDGE = 0x01;  // blue on black
constexpr uint8_t TITLE = 0x1F;       // bright white on blue
constexpr uint8_t HEADING = 0x09;     // light blue
constexpr uint8_t HELP = 0x05;        // magenta
constexpr uint8_t CREDIT = 0x03;      // cyan

constexpr AttributeRun FORM_ATTRIBUTES[] = {
    {0, 17, 21, TITLE_EDGE}, {0, 22, 52, TITLE},    {0, 53, 56, TITLE_EDGE}, {3, 0, 11, HEADING},
    {3, 21, 35, HEADING},    {3, 41, 57, HEADING},  {3, 61, 76, HEADING},    {16, 0, 12, HEADING},
    {16, 21, 32, HEADING},   {16, 42, 53, HEADING}, {16, 62, 73, HEADING},   {29, 1, 13, HEADING},
    {29, 21, 33, HEADING},   {29, 41, 56, HEADING}, {29, 61, 72, HEADING},   {42, 0, 14, 0x0D},
    {42, 15, 19, HELP},      {42, 27, 70, HELP},    {43, 15, 47, HELP},      {44, 15, 48, HELP},
    {49, 1, 74, CREDIT},     {49, 77, 79, CREDIT},  // the credit text, and the spaces at the end
};

constexpr uint8_t FORM_ATTRIBUTE = 0x0F;

// The code page 437 byte that shows the character; '?' for one the PC cannot show.
uint8_t to_cp437(char32_t code) {
    if (code >= 0x20 && code < 0x7F) return static_cast<uint8_t>(code);
    for (int b = 0; b < 256; ++b) {
        if (platform::cp437_to_unicode(static_cast<uint8_t>(b)) == code)
            return static_cast<uint8_t>(b);
    }
    return '?';
}

// Writes the UTF-8 text into the character bytes of one screen row from column 0 on.
void put_row(uint8_t* screen, int row, std::string_view text) {
    uint8_t* cell = screen + row * platform::TEXT_COLUMNS * 2;
    for (size_t i = 0; i < text.size(); cell += 2) {
        auto byte = static_cast<uint8_t>(text[i]);
        int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            code = (code << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        cell[0] = to_cp437(code);
    }
}

// The form's screen as the template gives it, made once: the reverse search of the code page
// for every character is not repeated for each form.
using FormScreen = std::array<uint8_t, platform::TEXT_MEMORY_BYTES>;
FormScreen make_form_screen() {
    FormScreen screen;
    for (uint32_t i = 0; i < platform::TEXT_MEMORY_BYTES; i += 2) {
        screen[i] = ' ';
        screen[i + 1] = FORM_ATTRIBUTE;
    }
    for (const TemplateRows& rows : FORM_ROWS) {
        for (int row = rows.first; row <= rows.last; ++row) put_row(screen.data(), row, rows.text);
    }
    for (const AttributeRun& run : FORM_ATTRIBUTES) {
        for (int column = run.first; column <= run.last; ++column) {
            screen[(run.row * platform::TEXT_COLUMNS + column) * 2 + 1] = run.attribute;
        }
    }
    return screen;
}

}  // namespace

VoteForm make_vote_form() {
    static const FormScreen FORM_SCREEN = make_form_screen();
    VoteForm form;
    std::memcpy(form.file_name.data(), "        .vts", FILE_NAME_BYTES);
    std::memcpy(form.form_screen(), FORM_SCREEN.data(), FORM_SCREEN.size());
    return form;
}

}  // namespace voting
