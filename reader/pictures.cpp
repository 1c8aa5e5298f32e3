#include "reader/pictures.h"

#include <algorithm>
#include <cstring>

#include "reader/page_renderer.h"

namespace reader {

namespace {

// The whole record of the picture into the buffer with one read; false if it cannot be read.
bool read_picture(platform::Pc& pc, Buffer& picture_buffer, const PictureFile& file,
                  uint8_t number) {
    const std::optional<uint16_t> handle = pc.open_file(file.name, platform::ACCESS_READ_WRITE);
    if (!handle) return false;
    bool whole = pc.seek_file(*handle, static_cast<uint32_t>(number) * file.bytes);
    if (whole) whole = pc.read_file(*handle, picture_buffer.data(), file.bytes) == file.bytes;
    pc.close_file(*handle);
    return whole;
}

}  // namespace

std::optional<PicturePlace> find_picture(const uint8_t* page_codes, uint8_t first) {
    for (int cell = 0; cell < PICTURE_SCAN_ROWS * PAGE_COLUMNS; ++cell) {
        const uint8_t code = page_codes[cell];
        if (code >= first && code < first + PICTURES_PER_FILE) {
            return PicturePlace{static_cast<uint8_t>(code - first),
                                static_cast<uint8_t>(cell / PAGE_COLUMNS),
                                static_cast<uint8_t>(cell % PAGE_COLUMNS)};
        }
    }
    return std::nullopt;
}

void draw_page_pictures(platform::Pc& pc, display::Display& display, ReaderData& data, uint16_t p) {
    const uint8_t* codes = data.char_plane.data() + PAGE_CELLS * p;
    if (const auto small = find_picture(codes, SMALL_PICTURE_CODE))
        draw_picture(pc, display, data.picture_buffer, SMALL_PICTURES, *small);
    if (const auto large = find_picture(codes, LARGE_PICTURE_CODE))
        draw_picture(pc, display, data.picture_buffer, LARGE_PICTURES, *large);
}

void draw_picture(platform::Pc& pc, display::Display& display, Buffer& picture_buffer,
                  const PictureFile& file, PicturePlace place) {
    if (!read_picture(pc, picture_buffer, file, place.number)) return;

    const uint32_t start = ROW_BYTES * place.row + GLYPH_WIDTH * place.column;
    display.place_window(static_cast<uint16_t>(start / display::WINDOW_BYTES));
    uint8_t* window = display.window();
    const uint8_t* in = picture_buffer.data();
    uint16_t line_start = static_cast<uint16_t>(start % display::WINDOW_BYTES);
    for (uint16_t j = 0; j < file.height; ++j) {
        // The line's bytes up to the end of the window; when they reach it, the window moves
        // on and the rest of the line goes on at offset 0. A line that moved it does not move it
        // again where the next line's offset carries past the window.
        const uint32_t before_wrap =
            std::min<uint32_t>(file.width, display::WINDOW_BYTES - line_start);
        std::memcpy(window + line_start, in, before_wrap);
        in += before_wrap;
        const bool wrapped = line_start + before_wrap == display::WINDOW_BYTES;
        if (wrapped) {
            display.advance_window();
            window = display.window();
            std::memcpy(window, in, file.width - before_wrap);
            in += file.width - before_wrap;
        }
        if (line_start + display::LINE_BYTES > 0xFFFF && !wrapped) {
            display.advance_window();
            window = display.window();
        }
        line_start = static_cast<uint16_t>(line_start + display::LINE_BYTES);
    }
}

}  // namespace reader
