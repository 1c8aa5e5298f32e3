// The vote form as a user fills it in: two boxes typed into, the sender entry, the vote file on
// the disk, and a second visit that shows the entries again.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/whole/whole_run.h"

namespace whole {
namespace {

using Screen = std::vector<uint8_t>;

// Copies characters and attributes, so a screen can be compared with a later one after the PC has
// moved on.
Screen text_screen(platform::Pc& pc) {
    return Screen(pc.text_memory(), pc.text_memory() + platform::TEXT_MEMORY_BYTES);
}

// A cell is a character byte followed by its attribute byte: row 5, column 20 is cell 420, with
// its attribute at 841.
uint8_t attribute_at(platform::Pc& pc, int row, int column) {
    return pc.text_memory()[(row * 80 + column) * 2 + 1];
}

// The character bytes of count cells of a row from a column on.
std::string cells(platform::Pc& pc, int row, int column, int count) {
    std::string out;
    for (int c = column; c < column + count; ++c)
        out += static_cast<char>(pc.text_memory()[(row * 80 + c) * 2]);
    return out;
}

std::vector<std::filesystem::path> vote_files(const IssueDir& dir) {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        std::string ext = e.path().extension().string();
        // Lower case makes the extension match however it was written to disk. The cast to
        // unsigned char is needed because tolower is undefined for negative values.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".vts") found.push_back(e.path());
    }
    return found;
}

TEST(VoteRun, TwoBoxesFilledInAreWrittenToTheVoteFileAndShownAgain) {
    IssueDir dir;
    // Enter goes down to the next line of a box and PgUp goes to the next box. The first Esc leads
    // from the form to the sender entry, which asks for the file name, handle and group in turn.
    // Back in the menu the vote item is still lit, so a click alone opens the form again.
    const std::string script =
        start_to_menu() + menu_move(0, VOTE_ITEM) + menu_click() +
        "frames 80\nshot form\n"
        "type Alpha\nkey enter\ntype Beta\nkey pgup\ntype Mod Maestro\n"
        "frames 2\nshot filled\n"
        "key esc\nframes 2\nshot sender\n"
        "type myvote\nkey enter\ntype Handle\nkey enter\ntype Crew\nkey enter\n"
        "frames 130\nshot menu\n" +
        menu_click() + "frames 80\nshot again\n" +
        "key esc\nkey esc\nframes 130\nshot menu_again\n" + menu_key("esc") + "frames 200\n";
    ProbeHost host(script, dir.path());
    // Set by the filled check and read by the menu and again checks, which come later in the
    // script.
    Screen filled;
    host.at("form", [](platform::Pc& pc) {
        ASSERT_EQ(pc.video_mode(), platform::VideoMode::text);
        EXPECT_EQ(pc.text_rows(), 50);
        EXPECT_NE(text_row(pc, 0).find("Korvane Voter V2.0"), std::string::npos);
        EXPECT_EQ(text_row(pc, 3).rfind("Top 10 Coder", 0), 0u);
        EXPECT_NE(text_row(pc, 3).find("Top 10 Composer"), std::string::npos);
        EXPECT_TRUE(pc.cursor_visible());
        EXPECT_EQ(pc.cursor_row(), 5);
        EXPECT_EQ(pc.cursor_column(), 0);
    });
    host.at("filled", [&](platform::Pc& pc) {
        filled = text_screen(pc);
        // An entry is 19 cells wide and filled up with blanks. The second box starts at column 20,
        // so column 19 lies between the two.
        EXPECT_EQ(cells(pc, 5, 0, 19), "Alpha              ");
        EXPECT_EQ(cells(pc, 6, 0, 19), "Beta               ");
        EXPECT_EQ(cells(pc, 5, 20, 19), "Mod Maestro        ");
        EXPECT_EQ(attribute_at(pc, 5, 0), 0x0F);
        EXPECT_EQ(attribute_at(pc, 5, 20), 0x0F);
        EXPECT_EQ(pc.cursor_row(), 5);
        // The cursor stands right after the text: column 20 plus the 11 characters of "Mod
        // Maestro".
        EXPECT_EQ(pc.cursor_column(), 31);
    });
    host.at("sender", [](platform::Pc& pc) {
        // The prompt takes 9 of the 80 columns, and the cursor waits at column 10, one blank after
        // it.
        EXPECT_EQ(text_row(pc, 0), "Filename:" + std::string(71, ' '));
        for (int r = 1; r < 50; ++r)
            ASSERT_EQ(text_row(pc, r), std::string(80, ' ')) << "row " << r;
        EXPECT_EQ(attribute_at(pc, 0, 0), 0x07);
        EXPECT_EQ(pc.cursor_row(), 0);
        EXPECT_EQ(pc.cursor_column(), 10);
    });
    host.at("menu", [&](platform::Pc& pc) {
        expect_menu_with(pc, VOTE_ITEM);
        const auto files = vote_files(dir);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().string(), "myvote.vts");
        const std::vector<uint8_t> bytes = read_file(files[0]);
        // The size is a header of 32 bytes and 50 * 80 cells of two bytes, 8000 in all. It is an
        // ASSERT because the checks below read at fixed places.
        ASSERT_EQ(bytes.size(), 8032u);
        // The two names stand at bytes 0 and 16, filled up with blanks to 8 characters, and zeros
        // follow each up to the next 16-byte boundary.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "Handle  ");
        EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 24), "Crew    ");
        for (int i : {8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31})
            EXPECT_EQ(bytes[i], 0) << "header byte " << i;
        EXPECT_TRUE(std::equal(filled.begin(), filled.end(), bytes.begin() + 32))
            << "the file holds the form as it stood when Esc was pressed";
    });
    host.at("again", [&](platform::Pc& pc) {
        ASSERT_EQ(pc.video_mode(), platform::VideoMode::text);
        // The comparison covers the attributes too, so the colours of the entries must also come
        // back.
        EXPECT_EQ(text_screen(pc), filled) << "the second visit shows the entries";
    });
    host.at("menu_again", [&](platform::Pc& pc) {
        expect_menu_with(pc, VOTE_ITEM);
        // On the second visit Esc is pressed twice, once to leave the form and once in the sender
        // entry, so the file of the first visit must still be the only one.
        EXPECT_EQ(vote_files(dir).size(), 1u) << "an abandoned sender entry writes nothing";
    });
    const auto run = run_magazine(host, dir);
    EXPECT_EQ(host.shots_taken.size(), 6u);
    EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
}  // namespace whole
