// The demo issue built from the project's own sources: the five files as the magazine reads
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "display/palettes.h"
#include "issue/issue_files.h"
#include "issue/pictures.h"
#include "reader/article.h"
#include "reader/article_directory.h"
#include "reader/glyph_sheet.h"
#include "shell/intro_screen.h"
#include "tests/support/test_pc.h"

namespace {

// The function-local static is built on the first call and then shared by the tests in this
// program, so the costly build runs once. It is handed out as const because a change by one test
// would show in the others.
const issue::BuiltIssue& demo_issue() {
    static const issue::BuiltIssue built =
        issue::build_issue({std::string(KORVANE_SOURCE_DIR) + "/issue/articles",
                            std::string(KORVANE_SOURCE_DIR) + "/issue/pictures",
                            std::string(KORVANE_SOURCE_DIR) + "/issue/screens",
                            std::string(KORVANE_SOURCE_DIR) + "/issue/songs"});
    return built;
}

// Unpacks one plane from its packed bytes: count is the packed size, not the number of cells.
// Neither offset nor count is checked against the file here, so callers must first know that the
// file has its full size.
reader::Buffer unpack_at(const std::vector<uint8_t>& file, uint32_t offset, uint16_t count) {
    reader::Buffer out{};
    reader::unpack_plane(file.data() + offset, count, out);
    return out;
}

// Compares the packed file with the pages it was made from, cell by cell. The size check comes
// first and is fatal, since the directory's offsets are then used to point straight into the
// bytes.
TEST(DemoIssue, EveryArticleUnpacksToItsSourcePages) {
    const auto& built = demo_issue();
    ASSERT_EQ(built.kor001.size(), reader::ARTICLE_FILE_BYTES);
    for (int index = 0; index < issue::ARTICLE_COUNT; ++index) {
        // The vote item has no packed text: the spans of the other articles and the end screen
        // fill the file without it, as the next test shows.
        if (index == reader::VOTE_ITEM) continue;
        const reader::ArticleEntry& e = reader::ARTICLE_DIRECTORY[index];
        const auto& pages = built.articles[index].pages;
        ASSERT_EQ(pages.size(), e.page_count) << index;
        // The two planes lie back to back, characters first, so the colours start
        // packed_char_bytes after the article's own offset.
        const reader::Buffer chars = unpack_at(built.kor001, e.file_offset, e.packed_char_bytes);
        const reader::Buffer colours =
            unpack_at(built.kor001, e.file_offset + e.packed_char_bytes, e.packed_colour_bytes);
        for (size_t p = 0; p < pages.size(); ++p)
            for (int i = 0; i < reader::PAGE_CELLS; ++i) {
                const size_t at = p * reader::PAGE_CELLS + i;
                ASSERT_EQ(chars[at], pages[p].codes[i]) << index << " page " << p << " cell " << i;
                // The colour under a glyph that draws nothing cannot be seen, so it may differ
                // from the source page.
                if (reader::glyph_shows(chars[at])) {
                    ASSERT_EQ(colours[at], pages[p].colours[i]) << index << " page " << p;
                }
            }
        // A plane has room for more pages than an article may use. The cells after its last page
        // must be blank in the characters; their colours are not compared.
        for (size_t at = pages.size() * reader::PAGE_CELLS; at < reader::PLANE_BYTES; ++at)
            ASSERT_FALSE(reader::glyph_shows(chars[at])) << index;
    }
}

// Walks the spans in file order and expects each to start where the one before it ended. A gap or
// an overlap both break that equality, and the last end must meet the file size.
TEST(DemoIssue, ArticlesLieEndToEndAroundTheEndScreen) {
    std::vector<std::pair<uint32_t, uint32_t>> spans = {
        {reader::END_SCREEN_OFFSET, reader::END_SCREEN_BYTES}};
    for (int i = 0; i < issue::ARTICLE_COUNT; ++i) {
        const auto& e = reader::ARTICLE_DIRECTORY[i];
        if (i != reader::VOTE_ITEM)
            spans.push_back({e.file_offset, e.packed_char_bytes + e.packed_colour_bytes});
    }
    // Pairs compare by their first member, so this sorts by offset; the directory itself need not
    // be in file order.
    std::sort(spans.begin(), spans.end());
    uint32_t end = 0;
    for (const auto& [offset, length] : spans) {
        EXPECT_EQ(offset, end);
        end = offset + length;
    }
    EXPECT_EQ(end, reader::ARTICLE_FILE_BYTES);

    const auto& built = demo_issue();
    static_assert(sizeof(shell::TextScreen) == reader::END_SCREEN_BYTES);
    // A screen cell takes two bytes with the character first, so 2 * cell picks characters only
    // and a row of 80 cells is 160 bytes. Row 43 thus starts at cell 3440, byte 6880.
    const auto first = built.kor001.begin() + reader::END_SCREEN_OFFSET;
    // rows 43..49 are left to the shell prompt: blank
    for (int cell = 43 * 80; cell < 50 * 80; ++cell) EXPECT_EQ(first[2 * cell], ' ') << cell;
    EXPECT_NE(std::count(first, first + 43 * 160, static_cast<uint8_t>(0xDB)), 0);  // title art
}

TEST(DemoIssue, PictureFilesHoldSixteenRecordsInPageColours) {
    const auto& built = demo_issue();
    EXPECT_EQ(built.kor002.size(), 16u * 61440);
    EXPECT_EQ(built.kor003.size(), 16u * 23040);
    const auto entries = issue::page_entries();
    const std::set<uint8_t> page(entries.begin(), entries.end());
    for (const auto* file : {&built.kor002, &built.kor003}) {
        std::set<uint8_t> used(file->begin(), file->end());
        // Any byte outside the page entries would be drawn in a colour that the article pages do
        // not set aside for pictures.
        for (uint8_t e : used) EXPECT_TRUE(page.count(e)) << int(e);
        EXPECT_GT(used.size(), 100u);  // the ramps are used, not a handful of colours
    }
}

TEST(DemoIssue, EachMenuColourLiesOnlyInsideItsItem) {
    const auto& menu = demo_issue().kor005;
    // 307200 is the 640 x 480 menu picture at one byte a pixel. The 65536 bytes behind it hold the
    // reader's bar, which the next test reads from that same offset.
    ASSERT_EQ(menu.size(), 307200u + 65536u);
    std::array<int, shell::MENU_ITEMS> count{};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t e = menu[640 * y + x];
            // Entries 32..49 belong to the 18 items, one each: entry 32 is item 0 and entry 49 is
            // item 17. Changing one entry recolours one item, which works only if no pixel of it
            // lies elsewhere.
            if (e < 32 || e > 49) continue;
            const shell::ItemBox b = shell::menu_item_box(e - 32);
            // The boxes are half open: a pixel at x1 or y1 is already outside, so neighbours may
            // touch without sharing a pixel.
            ASSERT_TRUE(x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1)
                << "entry " << int(e) << " at " << x << "," << y;
            ++count[e - 32];
        }
    for (int i = 0; i < shell::MENU_ITEMS; ++i) EXPECT_GT(count[i], 500) << i;
    for (int i = 0; i < 18; ++i) {  // the boxes: two columns of nine, apart from each other
        const shell::ItemBox a = shell::menu_item_box(i);
        // Items 0 and 9 head their columns and have no box above them. Others are held against the
        // item before, as 10 against 9.
        if (i % 9) {
            EXPECT_GE(a.y0, shell::menu_item_box(i - 1).y1);
        }
        // In the right column each item is held against the one nine earlier in the same row, as
        // 12 against 3.
        if (i >= 9) {
            EXPECT_GE(a.x0, shell::menu_item_box(i - 9).x1);
        }
        EXPECT_LE(a.y1, 480);
    }
    EXPECT_EQ(demo_issue().titles[9], "Vote");
    EXPECT_EQ(demo_issue().titles[17], "Exit");
}

TEST(DemoIssue, ReaderBarUsesOnlyEntriesNoPageFadeSends) {
    const auto& file = demo_issue().kor005;
    const std::vector<uint8_t> bar(file.begin() + 307200, file.end());
    std::set<uint8_t> used(bar.begin(), bar.end());
    for (uint8_t e : used) {
        // Entries 32..63 are the page markers and 250..255 the buttons, as the loops below look
        // for them. Entries 29 and 30 are left out of the unfaded range, so the bar may not use
        // them.
        const bool fixed_role = (e >= 32 && e <= 63) || e >= 250;
        const bool unfaded = (e >= 16 && e <= 31 && e != 29 && e != 30) || (e >= 64 && e <= 79) ||
                             (e >= 240 && e <= 249);
        EXPECT_TRUE(fixed_role || unfaded) << int(e);
    }
    // Only the first 79 rows of 640 pixels count here; a marker found only in the bytes after them
    // would not do.
    std::set<uint8_t> visible(bar.begin(), bar.begin() + 79 * 640);
    for (int e = 32; e < 64; ++e) EXPECT_TRUE(visible.count(e)) << "marker " << e - 32;
    for (int e = 250; e < 256; ++e) EXPECT_TRUE(visible.count(e)) << "button entry " << e;
    // markers stand left to right in page order
    int last_x = -1;
    // Finds the leftmost column of each marker. 640 lies right of every column, so the first pixel
    // found always lowers it, and last_x starts at -1 so that the first marker may stand in column
    // 0.
    for (int e = 32; e < 64; ++e) {
        int x = 640;
        for (int i = 0; i < 79 * 640; ++i)
            if (bar[i] == e) x = std::min(x, i % 640);
        EXPECT_GT(x, last_x);
        last_x = x;
    }
}

// Builds the issue afresh instead of asking demo_issue() again, which would only compare the kept
// result with itself.
TEST(DemoIssue, BuildingTwiceGivesTheSameBytes) {
    const auto again = issue::build_issue({std::string(KORVANE_SOURCE_DIR) + "/issue/articles",
                                           std::string(KORVANE_SOURCE_DIR) + "/issue/pictures",
                                           std::string(KORVANE_SOURCE_DIR) + "/issue/screens",
                                           std::string(KORVANE_SOURCE_DIR) + "/issue/songs"});
    const auto& built = demo_issue();
    EXPECT_TRUE(again.kor001 == built.kor001);
    EXPECT_TRUE(again.kor002 == built.kor002);
    EXPECT_TRUE(again.kor003 == built.kor003);
    EXPECT_TRUE(again.kor005 == built.kor005);
}

// The articles folder is an empty one while the screens are the project's own. The build must
// still finish, with the article file at its fixed size and the menu titles filled, and tell of
// the gaps in its warnings.
TEST(DemoIssue, MissingArticlesGetStandInsAndNotes) {
    const test_support::TempDir empty;
    const auto built = issue::build_issue(
        {empty.path(), "", std::string(KORVANE_SOURCE_DIR) + "/issue/screens", ""});
    EXPECT_EQ(built.kor001.size(), reader::ARTICLE_FILE_BYTES);
    EXPECT_EQ(built.titles[0], "Editorial");
    EXPECT_EQ(built.titles[16], "Letters");
    auto noted = [&](const std::string& text) {
        return std::any_of(built.warnings.begin(), built.warnings.end(),
                           [&](const std::string& w) { return w.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(noted("article 13 has no source file yet"));
    // Title 9 is the vote, so no source file is expected for it and no note may ask for one.
    EXPECT_FALSE(noted("article 9 "));
    EXPECT_TRUE(noted("small picture 0 is not used by any article"));
    EXPECT_TRUE(noted("large picture 15 is not used by any article"));
    EXPECT_TRUE(noted("only 0 pages show pictures"));
    // The other side of the check: the complete issue must build without a single warning.
    EXPECT_TRUE(demo_issue().warnings.empty());
}

}  // namespace
