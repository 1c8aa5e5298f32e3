// Where the articles lie in "kor001.dat": the built-in directory, shared by the reader and the
// issue builder, and the place of the end screen in the same file.
#pragma once

#include <array>
#include <cstdint>

namespace reader {

constexpr const char* ARTICLE_FILE = "kor001.dat";

struct ArticleEntry {
    uint32_t file_offset;          // byte offset of the packed character plane
    uint16_t packed_char_bytes;    // length of the packed character plane
    uint16_t packed_colour_bytes;  // length of the packed colour plane, which follows it
    uint16_t page_count;           // 1..32
};

// Indexed by the menu's item index; record 9 is the vote item and is never read.
constexpr std::array<ArticleEntry, 17> ARTICLE_DIRECTORY{{
    {156530, 8374, 2295, 7},
    {57679, 25947, 3550, 32},
    {123354, 9741, 2814, 15},
    {87176, 2632, 1694, 6},
    {29770, 8269, 3045, 7},
    {142021, 5409, 1693, 8},
    {167199, 1254, 1030, 1},
    {0, 14953, 2073, 21},
    {91502, 8480, 1286, 7},
    {0, 0, 0, 1},
    {149123, 5682, 1725, 5},
    {169483, 6539, 1327, 5},
    {17026, 10667, 2077, 11},
    {41084, 8961, 1044, 6},
    {51089, 5144, 1446, 4},
    {109268, 12648, 1438, 9},
    {135909, 4545, 1567, 6},
}};

constexpr int VOTE_ITEM = 9;
constexpr uint32_t END_SCREEN_OFFSET = 101268;
constexpr uint32_t END_SCREEN_BYTES = 8000;
constexpr uint32_t ARTICLE_FILE_BYTES = 177349;  // the whole of "kor001.dat"

}  // namespace reader
