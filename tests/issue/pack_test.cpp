// The run-length packer against the reader's unpacker, and the article planes it packs.
#include "issue/pack.h"

#include <gtest/gtest.h>

#include <vector>

#include "issue/article_source.h"
#include "issue/build_error.h"
#include "issue/issue_files.h"
#include "reader/article.h"
#include "reader/article_directory.h"

namespace {

// Packs planes with the issue builder and unpacks them with the reader's code, so that the two
// sides are held to one format. Further tests pin the packed size, the colours given to blank
// cells and the errors for articles that do not fit. unpack passes the whole vector as packed data
// and starts from a zeroed buffer, while one_page turns a body of markup into a parsed article for
// the plane tests.
reader::Buffer unpack(const std::vector<uint8_t>& packed) {
    reader::Buffer out{};
    reader::unpack_plane(packed.data(), static_cast<uint32_t>(packed.size()), out);
    return out;
}

TEST(PackPlane, RoundTripsRunsAtEveryLengthBoundaryAndHighBytes) {
    std::vector<uint8_t> plane;
    uint8_t v = 1;
    // The lengths lie around 127 and 256, where the number of run items changes: 383 is 256 + 127
    // in two items, 384 needs a third.
    for (int n : {1, 2, 127, 128, 129, 255, 256, 257, 383, 384, 511, 512, 513, 1000}) {
        plane.insert(plane.end(), static_cast<size_t>(n), v);
        // Neighbouring runs never share a value and so cannot merge: v * 37 + 11 has the opposite
        // parity to v. The sequence begins 1, 48, 251.
        v = static_cast<uint8_t>(v * 37 + 11);  // also values of 80h and above
    }
    // Fills the plane with bytes that differ from their neighbours, which exercises literals and
    // high bytes standing alone.
    for (int i = 0; plane.size() < reader::PLANE_BYTES; ++i)
        plane.push_back(static_cast<uint8_t>(i * 7 % 256));
    const auto packed = issue::pack_plane(plane);
    const reader::Buffer out = unpack(packed);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plane.begin()));
}

TEST(PackPlane, CostsWhatTheCodeAllows) {
    // A run item takes two bytes and covers 1 to 127 cells or exactly 256, so 200 equal bytes cost
    // as much as 300. A literal takes one byte but must be below 80h, as higher values introduce a
    // run.
    const struct {
        std::vector<uint8_t> plane;
        size_t bytes;
    } cases[] = {
        {std::vector<uint8_t>(64000, 32), 500},    // 250 items of 80h v
        {std::vector<uint8_t>(300, 'a'), 4},       // 256 + 44
        {std::vector<uint8_t>(200, 'a'), 4},       // 127 + 73
        {std::vector<uint8_t>(1, 0x85), 2},        // a single high byte is a run of one
        {std::vector<uint8_t>{'a', 'b', 'c'}, 3},  // literals
    };
    for (const auto& c : cases) EXPECT_EQ(issue::pack_plane(c.plane).size(), c.bytes);
}

issue::ArticleSource one_page(const std::string& body) {
    return issue::parse_article("@title T\n" + body, "t.txt");
}

TEST(ArticlePlanes, BlankCellsKeepTheColourInForce) {
    // Row 0 has a in cell 3 and b in cell 10, both in colour 4, so the whole row becomes one run.
    const auto planes = issue::article_planes(one_page("   {4}a   {9}   {4}b\n{2}c  {small 1}\n"));
    // before the first visible character: its colour; then 4 until c (the 9 shows on nothing)
    for (int i = 0; i < 80; ++i) EXPECT_EQ(planes.colours[i], 4) << i;
    EXPECT_EQ(planes.colours[80], 2);
    EXPECT_EQ(planes.colours[63999], 2);  // and to the end of the plane
    // The first 2 bytes are the run of 80 cells in colour 4; the other 251 items cover the 63920
    // cells in colour 2.
    EXPECT_EQ(issue::pack_plane(planes.colours).size(),
              2u + 2 * 251);  // 63920 = 249 x 256 + 127 + 49
    // c is in cell 80 and two spaces follow, so the picture mark falls in cell 83 as a single
    // code.
    EXPECT_EQ(planes.chars[83], 0x81);
    EXPECT_EQ(planes.chars[2000], 0);  // pages after the last are blank
}

TEST(PackArticle, FillsTheDirectoryBudgetsExactly) {
    const auto packed = issue::pack_article(6, one_page("hello\n"), "t.txt");
    const auto& e = reader::ARTICLE_DIRECTORY[6];
    // Even a single word must take up the full room of both planes, because the directory places
    // the colour plane and the next article at fixed offsets.
    ASSERT_EQ(packed.size(), e.packed_char_bytes + e.packed_colour_bytes);
    const std::vector<uint8_t> colours(packed.begin() + e.packed_char_bytes, packed.end());
    // Text without colour markup gets colour 7.
    EXPECT_EQ(unpack(colours)[0], 7);
    EXPECT_EQ(unpack(packed)[1], 'e');
}

TEST(PackArticle, TooLongOrWrongPageCountIsAnErrorNamingArticleAndPlane) {
    std::string dense, striped;
    for (int r = 0; r < 25; ++r) {
        // The 2000 letters take 2000 bytes and the 62000 blank cells after them 243 run items, 486
        // bytes. That makes 2486, which is 1232 over the 1254 expected below.
        for (int c = 0; c < 80; ++c) dense += static_cast<char>('a' + (r + c) % 26);
        dense += "\n";
    }
    for (int p = 0; p < 32; ++p) {  // 32 pages of three rows in changing colours
        // The mark separates pages, so 32 pages need 31 of them.
        if (p) striped += "@page\n";
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 80; ++c)
                striped += "{" + std::to_string(1 + c % 2) + "}" + static_cast<char>('a' + c % 26);
            striped += "\n";
        }
    }
    const struct {
        std::string body;
        int index;
        std::string what;
    } cases[] = {
        {dense, 6, "article 6: the packed character plane is 1232 bytes over its 1254 bytes"},
        {striped, 1, "article 1: the packed colour plane is"},
        {"x\n@page\ny\n", 6, "article 6 must have 1 pages, it has 2"},
    };
    for (const auto& c : cases) {
        try {
            issue::pack_article(c.index, one_page(c.body), "t.txt");
            ADD_FAILURE() << c.what;
        } catch (const issue::BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
            // rfind with position 0 matches only at the start, so the message must begin with the
            // source's name.
            EXPECT_EQ(std::string(e.what()).rfind("t.txt: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
