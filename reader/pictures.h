// The inline pictures of a page: one small and one large picture, called up by picture codes in
// rows 0..13 of the page's CharPlane, read from their picture files and copied over the text.
#pragma once

#include <cstdint>
#include <optional>

#include "display/display.h"
#include "platform/pc.h"
#include "reader/article_layout.h"
#include "reader/reader_state.h"

namespace reader {

// Where a page shows a picture: its number in its file and the cell of its top-left corner.
struct PicturePlace {
    uint8_t number, row, column;
};

// The first cell of rows 0..13 of a page (its PAGE_CELLS codes, row by row, left to right)
// whose code lies in first..first + 15: SMALL_PICTURE_CODE or LARGE_PICTURE_CODE.
std::optional<PicturePlace> find_picture(const uint8_t* page_codes, uint8_t first);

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
