// The inline pictures of a page: one small and one large picture, called up by picture codes in
// rows 0..13 of the page's CharPlane, read from their picture files and copied over the text.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "platform/pc.h"
#include "reader/reader_state.h"

namespace reader {

constexpr const char* SMALL_PICTURE_FILE = "kor003.dat";
constexpr const char* LARGE_PICTURE_FILE = "kor002.dat";
constexpr uint16_t SMALL_PICTURE_WIDTH = 120;
constexpr uint16_t SMALL_PICTURE_HEIGHT = 192;
constexpr uint16_t SMALL_PICTURE_BYTES = SMALL_PICTURE_WIDTH * SMALL_PICTURE_HEIGHT;  // 23040
constexpr uint16_t LARGE_PICTURE_WIDTH = 480;
constexpr uint16_t LARGE_PICTURE_HEIGHT = 128;
constexpr uint16_t LARGE_PICTURE_BYTES = LARGE_PICTURE_WIDTH * LARGE_PICTURE_HEIGHT;  // 61440
constexpr uint8_t SMALL_PICTURE_CODE = 0x80;  // 80h..8Fh: small picture code - 80h
constexpr uint8_t LARGE_PICTURE_CODE = 0x90;  // 90h..9Fh: large picture code - 90h
constexpr int PICTURE_SCAN_ROWS = 14;

// Draws the first small picture of page p, then the first large one over it.
void draw_page_pictures(display::Display& display, ReaderData& data, uint16_t p);

// Reads picture number of the file (records of record_size bytes, width x height pixels) into
// the PictureBuffer and copies it to the screen with its top-left pixel at the cell in row,
// column; lines past x = 639 go on on the following screen lines. A picture whose record cannot
// be read whole is not drawn.
void draw_picture(display::Display& display, Buffer& picture_buffer, const char* file,
                  uint16_t record_size, uint8_t number, uint16_t width, uint16_t height,
                  uint8_t row, uint8_t column);

}  // namespace reader
