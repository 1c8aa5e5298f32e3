// Every article of the issue read as a user reads it: opened from the menu, paged to its last
// page and back to the first, left with the leave button and, opened again, with Esc. Each page
// on the monitor must be the page its author wrote: the glyphs of the article's source in their
// colours, with the pictures of the picture files over them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "display/palettes.h"
#include "issue/article_source.h"
#include "reader/article_directory.h"
#include "reader/glyph_sheet.h"
#include "tests/whole/whole_run.h"

namespace whole {
namespace {

// The colour triples here are six-bit DAC values, the form dac() returns, so they are compared
// without scaling.
constexpr Rgb MARKER_LIT = {18, 28, 42};
constexpr Rgb MARKER_UNLIT = {6, 17, 27};
constexpr Rgb MARKER_NONE = {0, 0, 20};
constexpr Rgb BUTTON_IDLE = {20, 28, 28};
constexpr Rgb BUTTON_HIGHLIGHT = {0, 30, 47};
constexpr int PAGE_PIXELS = 640 * 400;

// Items are matched by a two-digit file name prefix: item 3 looks for "03-". Directory order is
// unspecified, so the prefix has to be unique among the articles. With no match the test is marked
// failed but goes on with an empty source; the caller therefore compares the page count before it
// indexes any page.
issue::ArticleSource article_source(int item) {
    char prefix[4];
    std::snprintf(prefix, sizeof prefix, "%02d-", item);
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(KORVANE_SOURCE_DIR) / "issue/articles")) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        return issue::parse_article(text.str(), name, reader::ARTICLE_DIRECTORY[item].page_count);
    }
    ADD_FAILURE() << "no source for item " << item;
    return {};
}

// The first picture code of a kind in rows 0..13, drawn from its record over the page.
void draw_picture(std::vector<uint8_t>& page, const issue::Page& source, uint8_t first_code,
                  const std::vector<uint8_t>& file, int width, int height) {
    // The scan returns after the first matching code, so a page gets at most one picture of each
    // kind.
    for (int cell = 0; cell < reader::PICTURE_SCAN_ROWS * reader::PAGE_COLUMNS; ++cell) {
        const uint8_t code = source.codes[cell];
        if (code < first_code || code >= first_code + 16) continue;
        // Records lie one after another without a header: with 120 x 192 pictures, first_code + 1
        // starts at byte 23040.
        const size_t record = static_cast<size_t>(code - first_code) * width * height;
        // A text row is 16 lines of 640 pixels, hence 10240. Cell 163 is row 2, column 3, and
        // gives 20480 + 24 = 20504.
        const uint32_t at = 10240 * (cell / 80) + 8 * (cell % 80);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                // Only the end of the page clips. A picture too wide for its column runs on into
                // the next screen line, because addresses are linear. A record beyond the file's
                // end makes at() throw.
                const uint32_t a = at + 640 * j + i;
                if (a < page.size()) page[a] = file.at(record + static_cast<size_t>(j) * width + i);
            }
        return;
    }
}

std::vector<uint8_t> expected_page(const issue::Page& source, const IssueDir& dir) {
    std::vector<uint8_t> page(PAGE_PIXELS, 0);
    for (int cell = 0; cell < reader::PAGE_CELLS; ++cell) {
        // Codes from 128 up are drawn as glyph 0; the pictures are laid over the page afterwards.
        const int code = source.codes[cell] < 128 ? source.codes[cell] : 0;
        const int r = cell / 80, c = cell % 80;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                if (reader::glyph_ink(code, x, y))
                    page[(16 * r + y) * 640 + 8 * c + x] = source.colours[cell];
    }
    // Being static, the picture files are read once, from the directory of the first call, and
    // kept for the later pages.
    static const std::vector<uint8_t> small = read_file(dir.path() / "kor003.dat");
    static const std::vector<uint8_t> large = read_file(dir.path() / "kor002.dat");
    draw_picture(page, source, reader::SMALL_PICTURE_CODE, small, 120, 192);
    draw_picture(page, source, reader::LARGE_PICTURE_CODE, large, 480, 128);
    return page;
}

// The reader at page `page` of an article of `pages` pages, with `button` highlighted, faded in.
void expect_reader_page(const platform::Pc& pc, const std::vector<uint8_t>& expected, int page,
                        int pages, int button, const std::string& where) {
    // A fatal assertion leaves only this helper, not the test, so the script's later shots are
    // still checked.
    ASSERT_EQ(pc.video_mode(), platform::VideoMode::vesa101) << where;
    for (int j = 0; j < 32; ++j) {
        // On page 1 of 3, entries 32 and 33 are lit, 34 is unlit and 35 to 63 hold MARKER_NONE.
        const Rgb want = j >= pages ? MARKER_NONE : j <= page ? MARKER_LIT : MARKER_UNLIT;
        EXPECT_EQ(dac(pc, 32 + j), want) << where << " marker " << j;
    }
    EXPECT_EQ(dac(pc, 250), BUTTON_IDLE) << where;
    EXPECT_EQ(dac(pc, 251), BUTTON_IDLE) << where;
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(dac(pc, 253 + b), b == button ? BUTTON_HIGHLIGHT : BLACK) << where;
    for (int e = 0; e < 256; ++e) {
        // The skipped entries are those checked above, whose colours depend on the reader's state.
        // The rest equal the palette only once the fade is complete.
        if ((e >= 32 && e < 64) || e == 250 || e == 251 || e >= 253) continue;
        const Rgb want = {display::READER_PALETTE[3 * e], display::READER_PALETTE[3 * e + 1],
                          display::READER_PALETTE[3 * e + 2]};
        ASSERT_EQ(dac(pc, e), want) << where << ": the page has not faded in, entry " << e;
    }
    const uint8_t* screen = pc.video_memory();
    int wrong = 0, first_wrong = -1;
    // The counter is raised only for differing pixels, so first_wrong is set at the first of them
    // and stays -1 when the page matches.
    for (int a = 0; a < PAGE_PIXELS; ++a)
        if (screen[a] != expected[a] && wrong++ == 0) first_wrong = a;
    EXPECT_EQ(wrong, 0) << where << ": first wrong pixel at line " << first_wrong / 640 << " x "
                        << first_wrong % 640;
    for (int x = 0; x < 640; ++x) ASSERT_EQ(screen[400 * 640 + x], 0) << where << " line 400";
}

struct Visit {
    int item;
    int pages;
};

// The host takes its script when constructed, so one loop writes the script and a second registers
// the checks. Both must build the same shot names, since a check under another name would never
// run.
TEST(ReaderRun, EveryArticleIsPagedToItsEndAndBackAndLeftBothWays) {
    IssueDir dir;
    ProbeHost* probe = nullptr;
    std::string script = start_to_menu();
    std::vector<Visit> visits;
    // The highlight stays on the article just left, so each move starts from the previous item.
    // The "left" and "esc" checks hold the menu to that.
    int at = 0;
    for (int item = 0; item < EXIT_ITEM; ++item) {
        if (item == VOTE_ITEM) continue;
        const int pages = reader::ARTICLE_DIRECTORY[item].page_count;
        visits.push_back({item, pages});
        const std::string a = "a" + std::to_string(item) + "_";
        script += menu_move(at, item) + menu_click() + "frames 210\nshot " + a + "open\n";
        at = item;
        script += "mouse 5 0\nframes 2\n";  // to "next page"
        // A one-page article skips this loop and the backward one, leaving only the clicks at the
        // two ends.
        for (int k = 1; k < pages; ++k)
            script += "click\nframes 140\nshot " + a + "f" + std::to_string(k) + "\n";
        // Ten frames are enough here because no new page should fade in: the last page must still
        // stand at full colour.
        script += "click\nframes 10\nshot " + a + "past_end\n";
        script += "mouse -5 0\nframes 2\n";  // to "previous page"
        for (int k = pages - 2; k >= 0; --k)
            script += "click\nframes 140\nshot " + a + "b" + std::to_string(k) + "\n";
        script += "click\nframes 10\nshot " + a + "before_start\n";
        // Two separate movements take the highlight from button 0 over button 1 to button 2, which
        // leaves the reader.
        script +=
            "mouse 5 0\nframes 2\nmouse 5 0\nframes 2\nclick\nframes 140\nshot " + a + "left\n";
        script += menu_click() + "frames 210\nshot " + a + "again\nkey esc\nframes 140\nshot " + a +
                  "esc\n";
    }
    ProbeHost host(script, dir.path());
    probe = &host;
    for (const Visit& v : visits) {
        const issue::ArticleSource source = article_source(v.item);
        ASSERT_EQ(static_cast<int>(source.pages.size()), v.pages) << "item " << v.item;
        std::vector<std::vector<uint8_t>> pages;
        for (const issue::Page& p : source.pages) pages.push_back(expected_page(p, dir));
        const std::string a = "a" + std::to_string(v.item) + "_";
        // Everything is captured by value, the page images included: the checks run inside
        // run_magazine, after this loop's locals are gone.
        const auto page_check = [=](int page, int button, const std::string& name) {
            return [=](platform::Pc& pc) {
                expect_reader_page(pc, pages[page], page, v.pages, button, name);
            };
        };
        host.at(a + "open", page_check(0, 0, a + "open"));
        for (int k = 1; k < v.pages; ++k)
            host.at(a + "f" + std::to_string(k), page_check(k, 1, a + "f" + std::to_string(k)));
        host.at(a + "past_end", page_check(v.pages - 1, 1, a + "past_end"));
        for (int k = v.pages - 2; k >= 0; --k)
            host.at(a + "b" + std::to_string(k), page_check(k, 0, a + "b" + std::to_string(k)));
        host.at(a + "before_start", page_check(0, 0, a + "before_start"));
        host.at(a + "left", [=](platform::Pc& pc) { expect_menu_with(pc, v.item); });
        // The article was left with button 2 lit, yet opening it again must start at page 0 with
        // button 0.
        host.at(a + "again", page_check(0, 0, a + "again"));
        host.at(a + "esc", [=](platform::Pc& pc) { expect_menu_with(pc, v.item); });
    }
    const auto run = run_magazine(host, dir);
    EXPECT_EQ(run.exit_code, 3) << "the script ended in the menu";
    // samples_at is a map and shots_taken a list, so equal sizes show that no shot name occurred
    // twice.
    EXPECT_EQ(probe->shots_taken.size(), probe->samples_at.size());
    size_t shots = 0;
    // Six shots are common to each article, and each page after the first adds one forward and one
    // backward. Three pages give 6 + 4 = 10. A shot that was never taken would otherwise drop its
    // checks silently.
    for (const Visit& v : visits) shots += 6 + 2 * (v.pages - 1);
    EXPECT_EQ(probe->shots_taken.size(), shots);
}

}  // namespace
}  // namespace whole
