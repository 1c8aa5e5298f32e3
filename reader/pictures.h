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
void draw_page_pictures(platform::Pc& pc, display::Display& display, ReaderData& data, uint16_t p);

// Reads the picture of the file at the place's number into the PictureBuffer and copies it to
// the screen with its top-left pixel at the place's cell; lines past x = 639 go on on the
// following screen lines. A picture whose record cannot be read whole is not drawn.
void draw_picture(platform::Pc& pc, display::Display& display, Buffer& picture_buffer,
                  const PictureFile& file, PicturePlace place);

}  // namespace reader
