// What the reader keeps for the whole run: the four 64000-byte buffers, the page count of the
// loaded article and the reader's navigation state.
#pragma once

#include <array>
#include <cstdint>

#include "reader/article_layout.h"

namespace reader {

using Buffer = std::array<uint8_t, PLANE_BYTES>;

struct ReaderState {
    uint16_t current_page = 0;
    uint8_t selected_button = 0;
    uint16_t saved_mouse_x = 0;
};

struct ReaderData {
    Buffer read_buffer{};     // ReadBuffer: one packed plane at a time
    Buffer char_plane{};      // CharPlane
    Buffer colour_plane{};    // ColourPlane
    Buffer picture_buffer{};  // PictureBuffer
    uint16_t page_count = 0;  // PageCount
    ReaderState state;
};

}  // namespace reader
