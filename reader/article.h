// Opening an article: its two packed planes are read from the article file and unpacked into
// the CharPlane and the ColourPlane.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "reader/article_directory.h"
#include "reader/reader_state.h"

namespace reader {

// Fills the CharPlane, the ColourPlane and the PageCount from directory record index (0..16).
// A plane whose packed bytes cannot be read, wholly or in part, is filled up with zeros, so the
// article then shows blank pages.
void load_article(platform::Pc& pc, ReaderData& data, uint16_t index);

// Produces exactly PLANE_BYTES bytes into destination from the first packed_count bytes of
// packed (run-length items). Output stops when the plane is full, even inside a run; when the
// packed bytes end first, the rest of the plane is 0. Gives the count of bytes the packed bytes
// produced: PLANE_BYTES when they filled the plane.
uint32_t unpack_plane(const uint8_t* packed, uint32_t packed_count, Buffer& destination);

}  // namespace reader
