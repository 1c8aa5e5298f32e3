/*
 * Checks how an article's packed character and colour planes are turned into two planes of 64000
 * bytes. The first tests feed unpack_plane byte lists directly; the later ones write an article
 * file into the test machine's directory and go through load_article, which finds its data by the
 * article's directory entry. Planes are mostly compared as short lists of runs, and several are
 * filled with EEh beforehand so that bytes left unwritten show up.
 */
#include "reader/article.h"

#include <gtest/gtest.h>

#include "reader/article_directory.h"
#include "reader_fixture.h"

namespace {

using reader::Buffer;
using reader::PLANE_BYTES;
using reader::unpack_plane;

// Counts of each value from the start of the plane: {value, count}, ...
using Runs = std::vector<std::pair<uint8_t, uint32_t>>;

// Folds equal neighbours into one run, whichever packed items they came from: 250 items of 256
// copies give a single run of 64000. An expected list therefore must not hold the same value twice
// in a row.
Runs runs_of(const Buffer& plane) {
    Runs runs;
    for (uint8_t b : plane) {
        if (runs.empty() || runs.back().first != b) runs.push_back({b, 0});
        ++runs.back().second;
    }
    return runs;
}

struct UnpackCase {
    const char* name;
    std::vector<uint8_t> packed;
    // Left empty for a plane that alternates 1 and 2, where a list would need 64000 runs.
    Runs expected;
};

std::vector<uint8_t> repeat(std::vector<uint8_t> item, int times) {
    std::vector<uint8_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), item.begin(), item.end());
    return out;
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(UnpackPlane, RunLengthItems) {
    // A byte below 80h stands for itself. One from 80h up is a count in its low seven bits, with 0
    // meaning 256, and the next byte is the value to repeat. So 83h 01h gives three ones, and a
    // closing 90h with no value after it gives nothing. A value of 80h or more, like C8h, has to
    // be written as a run, even for one copy.
    const std::vector<UnpackCase> cases = {
        {"80h gives 256 copies", {0x80, 7, 0x05}, {{7, 256}, {5, 1}, {0, PLANE_BYTES - 257}}},
        {"81h gives one copy", {0x81, 0xC8, 0x05}, {{0xC8, 1}, {5, 1}, {0, PLANE_BYTES - 2}}},
        {"FFh gives 127 copies", {0xFF, 9, 0x7F}, {{9, 127}, {0x7F, 1}, {0, PLANE_BYTES - 128}}},
        {"a plane of one value is 250 items of 80h",
         repeat({0x80, 0x90}, 250),
         {{0x90, PLANE_BYTES}}},
        // 249 full runs and one of 127 leave room for 129 bytes of the next run of 256; the
        // item after it is never read.
        {"a run past the end is cut at 64000",
         concat(concat(repeat({0x80, 3}, 249), {0xFF, 4, 0x80, 6}), {0x81, 9}),
         {{3, 63744}, {4, 127}, {6, 129}}},
        {"literals only", repeat({0x01, 0x02}, 32000), {}},
        {"input ending after a literal",
         {0x41, 0x42},
         {{0x41, 1}, {0x42, 1}, {0, PLANE_BYTES - 2}}},
        {"input ending inside a run item", {0x83, 1, 0x90}, {{1, 3}, {0, PLANE_BYTES - 3}}},
        {"no input", {}, {{0, PLANE_BYTES}}},
    };
    for (const UnpackCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer plane;
        // Whatever the input does not reach must come out as zero, not as this EEh.
        plane.fill(0xEE);
        unpack_plane(c.packed.data(), static_cast<uint32_t>(c.packed.size()), plane);
        if (c.expected.empty()) {
            for (uint32_t i = 0; i < PLANE_BYTES; ++i) ASSERT_EQ(plane[i], i % 2 ? 2 : 1) << i;
        } else {
            EXPECT_EQ(runs_of(plane), c.expected);
        }
    }
}

TEST(UnpackPlane, StopsWithinThePackedBytesGiven) {
    // The bytes past the count are a run that must not be seen.
    const std::vector<uint8_t> packed = {0x82, 5, 0x80, 6};
    Buffer plane;
    // A count of 2 covers just the item 82h 5, giving two fives; reading on would add 256 sixes.
    unpack_plane(packed.data(), 2, plane);
    EXPECT_EQ(runs_of(plane), (Runs{{5, 2}, {0, PLANE_BYTES - 2}}));
}

// An article file with the given bytes at the given offset, zeros elsewhere.
void write_article_file(const test_support::TempDir& dir, uint32_t offset,
                        const std::vector<uint8_t>& bytes, uint32_t size = 177349) {
    std::vector<uint8_t> file(std::max<size_t>(size, offset + bytes.size()), 0);
    std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
    // Cuts the file to the asked size even when the bytes reach further, which is how a short file
    // is made.
    file.resize(size);
    dir.write("kor001.dat", file);
}

TEST(LoadArticle, ColourPlaneIsReadOnFromWhereTheCharacterPlaneStopped) {
    // Article 7: character plane at 0 (14953 packed bytes), colour plane at 14953 (2073).
    const reader::ArticleEntry& entry = reader::ARTICLE_DIRECTORY[7];
    // The packed data below is laid out by these two directory values, so a changed entry stops
    // the test here.
    ASSERT_EQ(entry.file_offset, 0u);
    ASSERT_EQ(entry.packed_char_bytes, 14953);
    // These 500 bytes already fill the plane. The colours still start at 14953, so the loader
    // cannot take them from where decoding ended.
    std::vector<uint8_t> packed = repeat({0x80, 'a'}, 250);
    packed.resize(14953, 0x81);  // filler after the plane is full: never decoded
    // 249 runs of 256 make 63744 bytes of 12; the last 256 are 13, so a colour plane that is cut
    // short or shifted shows.
    const std::vector<uint8_t> colours = concat(repeat({0x80, 12}, 249), {0x80, 13});
    packed.insert(packed.end(), colours.begin(), colours.end());

    reader_test::ReaderPc rpc;
    write_article_file(rpc.test_pc.dir, 0, packed);
    rpc.data().char_plane.fill(0xEE);
    reader::load_article(rpc.pc(), rpc.data(), 7);

    EXPECT_EQ(rpc.data().page_count, 21);
    EXPECT_EQ(runs_of(rpc.data().char_plane), (Runs{{'a', PLANE_BYTES}}));
    EXPECT_EQ(runs_of(rpc.data().colour_plane), (Runs{{12, 63744}, {13, 256}}));
}

TEST(LoadArticle, ArticleAtItsDirectoryOffsetWithOnePage) {
    // Article 6 has one page; both planes are still unpacked whole.
    const reader::ArticleEntry& entry = reader::ARTICLE_DIRECTORY[6];
    std::vector<uint8_t> chars(PLANE_BYTES, 'z'), colours(PLANE_BYTES, 3);
    // Marks the last cell of the first 2000-byte page and the last byte of the plane, far beyond
    // this article's single page.
    chars[1999] = 0x95;
    chars[63999] = 'q';
    colours[63999] = 9;
    std::vector<uint8_t> packed = reader_test::pack(chars);
    // The resize below would cut off packed data longer than the directory allows for.
    ASSERT_LE(packed.size(), entry.packed_char_bytes);
    packed.resize(entry.packed_char_bytes, 0);
    const std::vector<uint8_t> packed_colours = reader_test::pack(colours);
    packed.insert(packed.end(), packed_colours.begin(), packed_colours.end());

    reader_test::ReaderPc rpc;
    write_article_file(rpc.test_pc.dir, entry.file_offset, packed);
    reader::load_article(rpc.pc(), rpc.data(), 6);

    EXPECT_EQ(rpc.data().page_count, 1);
    EXPECT_TRUE(std::equal(chars.begin(), chars.end(), rpc.data().char_plane.begin()));
    EXPECT_TRUE(std::equal(colours.begin(), colours.end(), rpc.data().colour_plane.begin()));
}

TEST(LoadArticle, MissingOrShortFileGivesBlankPlanes) {
    reader_test::ReaderPc rpc;
    rpc.data().char_plane.fill(0xEE);
    rpc.data().colour_plane.fill(0xEE);
    // No article file exists yet: the planes go blank, but the page count is still set.
    reader::load_article(rpc.pc(), rpc.data(), 0);
    EXPECT_EQ(rpc.data().page_count, 7);
    EXPECT_EQ(runs_of(rpc.data().char_plane), (Runs{{0, PLANE_BYTES}}));
    EXPECT_EQ(runs_of(rpc.data().colour_plane), (Runs{{0, PLANE_BYTES}}));

    // The file ends 10 bytes into article 0's character plane.
    const uint32_t offset = reader::ARTICLE_DIRECTORY[0].file_offset;
    write_article_file(rpc.test_pc.dir, offset, repeat({0x85, 'b'}, 5), offset + 10);
    reader::load_article(rpc.pc(), rpc.data(), 0);
    // The 10 bytes left hold five items of five copies each, 25 in all; the file ends before the
    // colour plane begins, so that one stays blank.
    EXPECT_EQ(runs_of(rpc.data().char_plane), (Runs{{'b', 25}, {0, PLANE_BYTES - 25}}));
    EXPECT_EQ(runs_of(rpc.data().colour_plane), (Runs{{0, PLANE_BYTES}}));
}

}  // namespace
