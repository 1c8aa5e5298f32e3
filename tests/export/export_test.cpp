// The export of the demo issue: its text is the article sources' page for page and cell for
// cell, its HTML and EPUB pass their validators, its manifest holds what it says, and --verify
// finds a changed byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "issue/article_source.h"
#include "issue/markup.h"
#include "reader/article_directory.h"
#include "reader/glyph_sheet.h"
#include "tests/export/export_fixture.h"
#include "tests/support/test_pc.h"
#include "tools/export/sha256.h"

namespace {

namespace fs = std::filesystem;
using export_test::demo_export;
using export_test::slurp;

// What a symbol's markup stands for: the Unicode characters the font's glyphs look like, one
// per cell.
const std::map<std::string, std::string> SYMBOL_TEXT = {
    {"tl", "┌"},
    {"tr", "┐"},
    {"bl", "└"},
    {"br", "┘"},
    {"h", "─"},
    {"v", "│"},
    {"tee-down", "┬"},
    {"tee-up", "┴"},
    {"tee-right", "├"},
    {"tee-left", "┤"},
    {"cross", "┼"},
    {"arrow-down", "↓"},
    {"arrow-up", "↑"},
    {"arrow-right", "→"},
    {"arrow-left", "←"},
    {"star", "✦"},
    {"box", "▯"},
    {"ring", "⊙"},
    {"disc", "●"},
    {"pyramid", "▲"},
    {"bar", "▔"},
    {"pic", "▣▣"},
    {"ball", "◖◗"},
    {"chevrons-right", "»"},
    {"chevrons-left", "«"},
    {"copyright", "©"},
    {"tm", "™"},
    {"ornament", "◆◈◆"},
};

// Only spaces at the end go, so a row of blanks becomes an empty string. The exported rows are
// compared as they are, so they must carry no trailing blanks.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// What the author wrote in each cell, as text: the builder's markup reader gives the code of
// each symbol's name, and SYMBOL_TEXT what the name stands for.
const std::map<uint8_t, std::string>& symbol_codes() {
    // Built once, at the first call, so a failed expectation in here is reported under whichever
    // test asks first.
    static const std::map<uint8_t, std::string> codes = [] {
        std::map<uint8_t, std::string> m;
        for (const auto& [name, text] : SYMBOL_TEXT) {
            int colour = 7;
            const auto marks = issue::read_marks("{" + name + "}", "test", 1, 1, colour, {});
            std::vector<std::string> chars;  // the text's characters, one per cell
            for (size_t i = 0; i < text.size();) {
                // The lead byte of a UTF-8 character gives its length: "©" starts with 0xC2 and
                // takes 2 bytes, "┌" with 0xE2 and takes 3. A 4-byte character would be cut into
                // single bytes, so SYMBOL_TEXT must hold none.
                const size_t n = (text[i] & 0xE0) == 0xC0 ? 2 : (text[i] & 0xF0) == 0xE0 ? 3 : 1;
                chars.push_back(text.substr(i, n));
                i += n;
            }
            EXPECT_EQ(marks.size(), chars.size()) << name;
            // A symbol two cells wide gives two codes, each with its own character: "ball" puts
            // "◖" under the first and "◗" under the second. Both bounds are needed because a
            // mismatch above is reported without ending the loop.
            for (size_t i = 0; i < marks.size() && i < chars.size(); ++i)
                m[marks[i].code] = chars[i];
        }
        return m;
    }();
    return codes;
}

// The order of the checks matters: a code whose glyph shows nothing is a blank whatever else it
// stands for, and the codes 'a' to 'z' are the font's capitals, so 99 gives "C" before the symbols
// are asked.
std::string cell_as_written(uint8_t code) {
    if (!reader::glyph_shows(code)) return " ";
    if (code >= 'a' && code <= 'z') return std::string(1, static_cast<char>(code - 'a' + 'A'));
    const auto symbol = symbol_codes().find(code);
    if (symbol != symbol_codes().end()) return symbol->second;
    return std::string(1, static_cast<char>(code));  // digits and punctuation as written
}

// Each row is one string without its trailing spaces. A cell may take several bytes in it, so a
// byte position is not a column.
struct Source {
    std::string title;
    std::vector<std::vector<std::string>> pages;  // 25 rows each
};

Source read_source(const fs::path& path) {
    // The file name must begin with the article's number in two digits, which is also its place in
    // ARTICLE_DIRECTORY: "06-credits.txt" gives 6. A name without a number makes stoi throw.
    const int index = std::stoi(path.filename().string().substr(0, 2));
    const issue::ArticleSource article = issue::parse_article(
        slurp(path), path.filename().string(), reader::ARTICLE_DIRECTORY[index].page_count);
    Source s{article.title, {}};
    for (const issue::Page& page : article.pages) {
        s.pages.emplace_back();
        for (int r = 0; r < reader::PAGE_ROWS; ++r) {
            std::string row;
            for (int c = 0; c < reader::PAGE_COLUMNS; ++c)
                row += cell_as_written(page.codes[r * reader::PAGE_COLUMNS + c]);
            s.pages.back().push_back(rtrim(row));
        }
    }
    return s;
}

// The export's text of an article: pages split at the form feeds, rows at the line feeds.
std::vector<std::vector<std::string>> exported_pages(const std::string& text) {
    // Starting with one page gives the rows before the first form feed a place to go. "A\n\f\nB\n"
    // becomes two pages of one row each, and an empty text becomes one page without rows.
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "\f") pages.emplace_back();
        else pages.back().push_back(line);
    }
    return pages;
}

// The map puts the files in number order, which a directory walk does not promise. The extension
// includes its dot. Of two files with the same number only the one met last is kept, so the count
// comes out short.
std::map<int, fs::path> files_by_index(const fs::path& dir, const std::string& extension) {
    std::map<int, fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == extension && std::isdigit(static_cast<unsigned char>(name[0])))
            found[std::stoi(name.substr(0, 2))] = e.path();
    }
    return found;
}

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // the bytes of a non-ASCII character can be where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(DemoExport, GivesBackTheArticleSourcesPageForPageAndCellForCell) {
    const auto sources = files_by_index(fs::path(KORVANE_SOURCE_DIR) / "issue/articles", ".txt");
    const auto texts = files_by_index(demo_export() / "text", ".txt");
    ASSERT_EQ(16u, sources.size());
    ASSERT_EQ(16u, texts.size());
    for (const auto& [index, path] : sources) {
        // Equal counts do not prove equal numbers, and texts.at below would throw for a missing
        // one.
        ASSERT_TRUE(texts.count(index)) << index;
        const Source source = read_source(path);
        const auto pages = exported_pages(slurp(texts.at(index)));
        ASSERT_EQ(source.pages.size(), pages.size()) << path;
        // All 25 rows of the source are checked. A page of the export may stop early, and each row
        // it leaves out counts as empty.
        for (size_t p = 0; p < pages.size(); ++p)
            for (size_t r = 0; r < 25; ++r)
                ASSERT_EQ(source.pages[p][r], r < pages[p].size() ? pages[p][r] : "")
                    << path.filename() << " page " << p + 1 << " row " << r + 1;
    }
}

TEST(DemoExport, IndexListsTheMenusTitlesInItsOrder) {
    const std::string index = slurp(demo_export() / "html/index.html");
    // Each search starts where the title before was found, so a title that stands only earlier in
    // the index fails the test: this is what checks the order.
    size_t at = 0;
    for (const auto& [i, path] :
         files_by_index(fs::path(KORVANE_SOURCE_DIR) / "issue/articles", ".txt")) {
        const std::string title = upper(read_source(path).title);
        const size_t found = index.find(">" + title + "</a>", at);
        ASSERT_NE(std::string::npos, found) << title << " after byte " << at;
        at = found;
    }
    EXPECT_NE(std::string::npos, index.find("<a href=\"end.html\">EXIT</a>"));
    for (int n = 1; n <= 7; ++n)
        EXPECT_NE(std::string::npos, index.find("src=\"songs/f" + std::to_string(n) + ".flac\""));
}

TEST(DemoExport, HtmlPassesTheValidator) {
    if (!export_test::have("tidy")) GTEST_SKIP() << "tidy is not installed";
    test_support::TempDir dir;
    int pages = 0;
    for (const auto& e : fs::directory_iterator(demo_export() / "html")) {
        if (e.path().extension() != ".html") continue;
        ++pages;
        const fs::path log = dir.path() / "tidy.txt";
        // Tidy ends with 1 for warnings and 2 for errors, so 0 demands a page without either. The
        // log is overwritten for each page and therefore read right here.
        EXPECT_EQ(0, export_test::run_status("tidy -q -e '" + e.path().string() + "'", log))
            << e.path() << ":\n"
            << slurp(log);
    }
    EXPECT_EQ(16 + 2, pages);  // the articles, the index and the end screen
}

TEST(DemoExport, EpubPassesEpubcheck) {
    // Debian's epubcheck is a Java archive: run through java, not as a program of its own.
    if (!export_test::have("epubcheck") || !export_test::have("java"))
        GTEST_SKIP() << "epubcheck is not installed";
    test_support::TempDir dir;
    const fs::path log = dir.path() / "epubcheck.txt";
    EXPECT_EQ(0, export_test::run_status("java -jar \"$(command -v epubcheck)\" '" +
                                             (demo_export() / "issue.epub").string() + "'",
                                         log))
        << slurp(log);
    // Epubcheck also ends with 0 when it has nothing but warnings, so its closing message is
    // looked for as well.
    EXPECT_NE(std::string::npos, slurp(log).find("No errors or warnings detected")) << slurp(log);
}

TEST(DemoExport, ManifestHoldsEveryFilesDigestEveryPageAndEverySong) {
    const nlohmann::json m = nlohmann::json::parse(slurp(demo_export() / "manifest.json"));
    size_t listed = 0;
    for (const auto& f : m["files"]) {
        const fs::path path = demo_export() / f["name"].get<std::string>();
        EXPECT_EQ(f["sha256"], issue_export::sha256_of_file(path)) << path;
        EXPECT_EQ(f["bytes"], fs::file_size(path)) << path;
        ++listed;
    }
    size_t on_disk = 0;
    for (const auto& e : fs::recursive_directory_iterator(demo_export()))
        on_disk += e.is_regular_file();
    // The loop above checks every listed file against the disk. Equal counts then show that no
    // file on disk is unlisted, provided no name is listed twice.
    EXPECT_EQ(on_disk, listed + 1);  // all but the manifest itself

    ASSERT_EQ(16u, m["articles"].size());
    int pages = 0;
    for (const auto& a : m["articles"]) {
        const std::string text = slurp(demo_export() / a["text"].get<std::string>());
        std::string joined;
        for (const auto& p : a["pages"]) {
            // The pages are joined by the same form feed line that exported_pages splits at, with
            // none before the first page, so the result must equal the text file byte for byte.
            joined += (joined.empty() ? "" : "\f\n") + p["text"].get<std::string>();
            EXPECT_EQ(p["screen_sha256"],
                      issue_export::sha256_of_file(demo_export() / p["screen"].get<std::string>()));
            ++pages;
        }
        EXPECT_EQ(text, joined) << a["title"];
    }
    int directory_pages = 0;
    // The vote item has a place in the directory but is no article of the export, so its pages are
    // left out of the sum.
    for (size_t i = 0; i < reader::ARTICLE_DIRECTORY.size(); ++i)
        if (i != reader::VOTE_ITEM) directory_pages += reader::ARTICLE_DIRECTORY[i].page_count;
    EXPECT_EQ(directory_pages, pages);

    ASSERT_EQ(7u, m["songs"].size());
    for (const auto& s : m["songs"]) {
        EXPECT_TRUE(s["comes_back"].get<bool>()) << s["key"];
        EXPECT_GT(s["seconds"].get<double>(), 60) << s["key"];
        EXPECT_LT(s["seconds"].get<double>(), 300) << s["key"];
        // A SHA-256 digest is 32 bytes, written as 64 hex digits.
        EXPECT_EQ(64u, s["render_sha256"].get<std::string>().size());
    }
    EXPECT_EQ("Blue Horizon", m["songs"][0]["title"]);
}

TEST(DemoExport, PagePicturesAreTheReadersScreens) {
    // The first page of the first article as the builder's preview and the whole runs see it:
    // 640x480, the page over the bar.
    const std::string png = slurp(demo_export() / "html/screens/00-editorial-01.png");
    // The reads below go up to byte 23, so a missing or cut file has to stop the test here.
    ASSERT_GT(png.size(), 24u);
    // PNG numbers are big-endian: 640 is stored as 00 00 02 80, and 2 * 256 + 128 gives it back.
    // Without the uint8_t casts a byte of 0x80 or more could turn negative and spoil the higher
    // bits.
    const auto word = [&](size_t at) {
        return (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) |
               (uint8_t(png[at + 2]) << 8) | uint8_t(png[at + 3]);
    };
    // The width stands at byte 16, after the 8-byte signature and the length and type of the
    // header chunk, and the height follows at 20.
    EXPECT_EQ(640u, word(16));
    EXPECT_EQ(480u, word(20));
}

TEST(DemoExport, VerifyPassesAndNamesTheOneFileWithAByteChanged) {
    test_support::TempDir dir;
    const fs::path copy = dir.path() / "edition";
    // The damage is done to a copy, because the other tests read the same export.
    fs::copy(demo_export(), copy, fs::copy_options::recursive);
    export_test::Ran r = export_test::run_export(dir.path(), KORVANE_DATA_DIR, "--verify edition");
    EXPECT_EQ(0, r.code) << r.out << r.err;

    const fs::path changed = copy / "html/songs/f3.mod";
    std::string bytes = slurp(changed);
    // Flipping one bit surely changes the byte and keeps the file's length, so the size cannot
    // give the change away. The file must be longer than 1500 bytes.
    bytes[1500] = static_cast<char>(bytes[1500] ^ 1);
    // The unnamed stream is destroyed at the end of this statement, which writes the file out
    // before the exporter reads it.
    std::ofstream(changed, std::ios::binary) << bytes;
    fs::remove(copy / "text/06-credits.txt");
    r = export_test::run_export(dir.path(), KORVANE_DATA_DIR, "--verify edition");
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(0u, r.out.find("issue_export: edition/text/06-credits.txt is missing\n"
                             "issue_export: edition/html/songs/f3.mod differs\n"
                             "issue_export: 2 of "))
        << r.out;
    // Three lines are the two named files and the summary, so no untouched file is reported.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
}

}  // namespace
