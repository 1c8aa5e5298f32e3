/*
 * Checks a freshly made vote form, both its 80 by 50 text screen and its starting field values.
 * The first test builds an expected screen in layers, where later writes replace earlier ones, and
 * compares it byte by byte with the form's. The credit line is the exception: its text is read
 * from the form, checked for a few properties and copied into the expectation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "voting/vote_form.h"

namespace {

// The form template laid out cell by cell from its description, independently of the row
// strings the form is built from.
class ExpectedForm {
public:
    // Each cell is a character byte followed by its attribute. Cells not painted later stay bright
    // white spaces, so stray characters or colours in the form are caught as well.
    ExpectedForm() : cells(8000) {
        for (size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x0F;
        }
    }
    // Changes the character alone; colour is set separately through attribute(). Row 5, column 19
    // is byte (400 + 19) * 2 = 838.
    void put(int row, int column, uint8_t ch) { cells[(row * 80 + column) * 2] = ch; }
    void text(int row, int column, const std::string& s) {
        for (size_t i = 0; i < s.size(); ++i)
            put(row, column + static_cast<int>(i), static_cast<uint8_t>(s[i]));
    }
    // Both first and last are included.
    void attribute(int row, int first, int last, uint8_t a) {
        for (int c = first; c <= last; ++c) cells[(row * 80 + c) * 2 + 1] = a;
    }
    // The colour covers just the text: twelve letters from column 0 colour columns 0 to 11.
    void heading(int row, int column, const std::string& s) {
        text(row, column, s);
        attribute(row, column, column + static_cast<int>(s.size()) - 1, 0x09);
    }
    // The crossings go in after the line, which would otherwise overwrite them. They share columns
    // 19, 39 and 59 with bars(), so the grid joins up.
    void rule(int row, int last, uint8_t cross) {
        for (int c = 0; c <= last; ++c) put(row, c, 0xC4);
        for (int c : {19, 39, 59}) put(row, c, cross);
    }
    void bars(int row) {
        for (int c : {19, 39, 59}) put(row, c, 0xB3);
    }
    std::vector<uint8_t> cells;
};

TEST(VoteFormTemplate, CellForCell) {
    ExpectedForm e;
    // Title bar.
    e.attribute(0, 17, 21, 0x01);
    e.put(0, 18, 0xDE);
    e.put(0, 20, 0xDD);
    e.put(0, 21, 0xDD);
    e.attribute(0, 22, 52, 0x1F);
    const std::string title = "Korvane Voter V2.0";
    // The blue field spans columns 22 to 52, 31 cells. The 18-character title gets (31 - 18) / 2 =
    // 6 cells of margin and starts at column 28.
    e.text(0, 22 + (31 - static_cast<int>(title.size())) / 2, title);
    e.attribute(0, 53, 56, 0x01);
    e.put(0, 53, 0xDE);
    e.put(0, 54, 0xDE);
    e.put(0, 56, 0xDD);
    for (int c = 0; c <= 78; ++c) e.put(1, c, 0xC4);
    // Headings and the box grid.
    e.heading(3, 0, "Top 10 Coder");
    e.heading(3, 21, "Top 10 Composer");
    e.heading(3, 41, "Top 10 Graphicans");
    e.heading(3, 61, "Top 10 Magazines");
    e.heading(16, 0, "Top 10 Boards");
    e.heading(16, 21, "Top 10 Games");
    e.heading(16, 42, "Top 10 Tools");
    e.heading(16, 62, "Top 10 Demos");
    e.heading(29, 1, "Top 10 Intros");
    e.heading(29, 21, "Top 10 Movies");
    e.heading(29, 41, "Top 10 PC-Groups");
    e.heading(29, 61, "Top 10 Girls");
    for (int row : {3, 16, 29}) e.bars(row);
    // These rules end one column short of the screen edge, unlike those of rows 15, 17 and 41.
    for (int row : {4, 28, 30}) e.rule(row, 78, 0xC5);
    for (int row : {15, 17}) e.rule(row, 79, 0xC5);
    e.rule(41, 79, 0xC1);
    for (int first : {5, 18, 31})
        for (int row = first; row < first + 10; ++row) e.bars(row);
    // Instructions, closing rule and credit line.
    e.text(42, 0, "Instruction:   'ESC'       = to exit and/or save votes to current drive");
    e.attribute(42, 0, 14, 0x0D);
    e.attribute(42, 15, 19, 0x05);
    // Columns 20 to 26, the gap before the equals sign, keep the default attribute, whereas the
    // two lines below are coloured without a gap.
    e.attribute(42, 27, 70, 0x05);
    e.text(43, 15, "'PAGE-UP'   = move a box forwards");
    e.attribute(43, 15, 47, 0x05);
    e.text(44, 15, "'PAGE-DOWN' = move a box backwards");
    e.attribute(44, 15, 48, 0x05);
    for (int c = 0; c <= 79; ++c) e.put(45, c, 0xC4);

    voting::VoteForm form = voting::make_vote_form();
    const uint8_t* screen = form.form_screen();
    // The credit line is our own: from column 1, cyan, as are the spaces of columns 77..79;
    // the cells between its end and column 77 are bright white as any other.
    std::string credit;
    // Starts at column 1, so index k of the string is column k + 1; the last column is found below
    // by that offset.
    for (int c = 1; c < 80; ++c) credit += static_cast<char>(screen[(49 * 80 + c) * 2]);
    EXPECT_EQ(0, credit.find("Korvane Voter V2.0"));
    EXPECT_NE(std::string::npos, credit.find("1995"));
    const int credit_end =
        static_cast<int>(credit.find_last_not_of(' ')) + 1;  // the text's last column
    EXPECT_LT(credit_end, 77);
    // As these characters come from the form, the comparison below tests only column 0 and the
    // attributes on this row; the wording rests on the checks above.
    e.text(49, 1, credit);
    e.attribute(49, 1, credit_end, 0x03);
    e.attribute(49, 77, 79, 0x03);

    for (int row = 0; row < 50; ++row) {
        for (int column = 0; column < 80; ++column) {
            const int i = (row * 80 + column) * 2;
            // Stops at the first difference, so one shifted string does not produce thousands of
            // failures.
            ASSERT_EQ(e.cells[i], screen[i]) << "character at row " << row << " column " << column;
            ASSERT_EQ(e.cells[i + 1], screen[i + 1])
                << "attribute at row " << row << " column " << column;
        }
    }
}

TEST(VoteFormTemplate, InitialValues) {
    voting::VoteForm form = voting::make_vote_form();
    // The base is the origin of box 0 on the screen, and the cursor fields count from it, so both
    // start at zero.
    EXPECT_EQ(0, form.base_column);
    EXPECT_EQ(5, form.base_row);
    EXPECT_EQ(0, form.cursor_column);
    EXPECT_EQ(0, form.cursor_row);
    EXPECT_EQ(0, form.box_index);
    // Five bytes take in the terminating zero: eight for the name, then the extension, 13 in
    // total.
    EXPECT_EQ(0, std::memcmp(form.file_name.data() + 8, ".vts", 5));
    // The handle and group are later stored here at 0 and 16, eight bytes each; the gaps between
    // them reach the vote file as zeros.
    for (uint32_t i = 0; i < voting::SENDER_HEADER_BYTES; ++i) EXPECT_EQ(0, form.sheet[i]) << i;
    // Every box cell is blank and bright white, ready to be typed over.
    for (const voting::BoxOrigin& o : voting::BOX_ORIGINS)
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 19; ++c) {
                // Columns 0 to 18 only, since the next one can hold a separator bar. The last cell
                // of the box at row 18, column 20 is (27 * 80 + 38) * 2 = 4396.
                const int i = ((o.row + r) * 80 + o.column + c) * 2;
                ASSERT_EQ(' ', form.form_screen()[i]);
                ASSERT_EQ(0x0F, form.form_screen()[i + 1]);
            }
}

}  // namespace
