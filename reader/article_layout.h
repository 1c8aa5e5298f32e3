// An article as the reader reads it: pages of 25 rows of 80 cells, kept in two planes of 32
// pages (a glyph or picture code per cell, a colour per cell), and the inline pictures that the
// picture codes in rows 0..13 call up from the two picture files. The issue builder writes the
// files to this layout.
#pragma once

#include <cstdint>

namespace reader {

constexpr int PAGE_ROWS = 25;
constexpr int PAGE_COLUMNS = 80;
constexpr uint16_t PAGE_CELLS = PAGE_ROWS * PAGE_COLUMNS;  // 2000
constexpr int MAX_PAGES = 32;
constexpr uint32_t PLANE_BYTES = MAX_PAGES * PAGE_CELLS;  // 64000

// Codes 0..127 are glyphs; 80h..8Fh call up small picture code - 80h, 90h..9Fh large picture
// code - 90h, at the cell of the code.
constexpr uint8_t SMALL_PICTURE_CODE = 0x80;
constexpr uint8_t LARGE_PICTURE_CODE = 0x90;
constexpr int PICTURE_SCAN_ROWS = 14;

// Each picture file holds 16 pictures, one after another, one byte (a DAC entry) per pixel.
constexpr const char* SMALL_PICTURE_FILE = "kor003.dat";
constexpr const char* LARGE_PICTURE_FILE = "kor002.dat";
constexpr int PICTURES_PER_FILE = 16;
constexpr uint16_t SMALL_PICTURE_WIDTH = 120;
constexpr uint16_t SMALL_PICTURE_HEIGHT = 192;
constexpr uint16_t SMALL_PICTURE_BYTES = SMALL_PICTURE_WIDTH * SMALL_PICTURE_HEIGHT;  // 23040
constexpr uint16_t LARGE_PICTURE_WIDTH = 480;
constexpr uint16_t LARGE_PICTURE_HEIGHT = 128;
constexpr uint16_t LARGE_PICTURE_BYTES = LARGE_PICTURE_WIDTH * LARGE_PICTURE_HEIGHT;  // 61440

// A picture file: its name, and the bytes, width and height of each of its pictures.
struct PictureFile {
    const char* name;
    uint16_t bytes, width, height;
};
constexpr PictureFile SMALL_PICTURES = {SMALL_PICTURE_FILE, SMALL_PICTURE_BYTES,
                                        SMALL_PICTURE_WIDTH, SMALL_PICTURE_HEIGHT};
constexpr PictureFile LARGE_PICTURES = {LARGE_PICTURE_FILE, LARGE_PICTURE_BYTES,
                                        LARGE_PICTURE_WIDTH, LARGE_PICTURE_HEIGHT};

}  // namespace reader
