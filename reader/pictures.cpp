#include "reader/pictures.h"

#include <algorithm>
#include <cstring>

#include "reader/page_renderer.h"

namespace reader {

namespace {

// The first cell of rows 0..13 of page p (row by row, left to right) whose code lies in
// first..first + 15; false when there is none.
bool find_picture_code(const ReaderData& data, uint16_t p, uint8_t first, uint8_t& number,
                       uint8_t& row, uint8_t& column) {
    const uint8_t* codes = data.char_plane.data() + PAGE_CELLS * p;
    for (int cell = 0; cell < PICTURE_SCAN_ROWS * PAGE_COLUMNS; ++cell) {
        const uint8_t code = codes[cell];
        if (code >= first && code < first + 16) {
            number = static_cast<uint8_t>(code - first);
            row = static_cast<uint8_t>(cell / PAGE_COLUMNS);
            column = static_cast<uint8_t>(cell % PAGE_COLUMNS);
            return true;
        }
    }
    return false;
}

// The whole record of the picture into the buffer with one read; false if it cannot be read.
bool read_picture(platform::Pc& pc, Buffer& picture_buffer, const char* file, uint16_t record_size,
                  uint8_t number) {
    const std::optional<uint16_t> handle = pc.open_file(file, platform::ACCESS_READ_WRITE);
    if (!handle) return false;
    bool whole = pc.seek_file(*handle, static_cast<uint32_t>(number) * record_size);
    if (whole) whole = pc.read_file(*handle, picture_buffer.data(), record_size) == record_size;
    pc.close_file(*handle);
    return whole;
}

}  // namespace

void draw_page_pictures(display::Display& display, ReaderData& data, uint16_t p) {
    uint8_t number = 0, row = 0, column = 0;
    if (find_picture_code(data, p, SMALL_PICTURE_CODE, number, row, column)) {
        draw_picture(display, data.picture_buffer, SMALL_PICTURE_FILE, SMALL_PICTURE_BYTES, number,
                     SMALL_PICTURE_WIDTH, SMALL_PICTURE_HEIGHT, row, column);
    }
    if (find_picture_code(data, p, LARGE_PICTURE_CODE, number, row, column)) {
        draw_picture(display, data.picture_buffer, LARGE_PICTURE_FILE, LARGE_PICTURE_BYTES, number,
                     LARGE_PICTURE_WIDTH, LARGE_PICTURE_HEIGHT, row, column);
    }
}

void draw_picture(display::Display& display, Buffer& picture_buffer, const char* file,
                  uint16_t record_size, uint8_t number, uint16_t width, uint16_t height,
                  uint8_t row, uint8_t column) {
    if (!read_picture(display.pc(), picture_buffer, file, record_size, number)) return;

    const uint32_t start = ROW_BYTES * row + GLYPH_WIDTH * column;
    display.place_window(static_cast<uint16_t>(start / display::WINDOW_BYTES));
    display.window_advanced = false;
    uint8_t* window = display.window();
    const uint8_t* in = picture_buffer.data();
    uint16_t line_start = static_cast<uint16_t>(start % display::WINDOW_BYTES);
    for (uint16_t j = 0; j < height; ++j) {
        // The line's bytes up to the end of the window; when they reach it, the window moves
        // on and the rest of the line goes on at offset 0.
        const uint32_t before_wrap = std::min<uint32_t>(width, display::WINDOW_BYTES - line_start);
        std::memcpy(window + line_start, in, before_wrap);
        in += before_wrap;
        if (line_start + before_wrap == display::WINDOW_BYTES) {
            display.advance_window();
            display.window_advanced = true;
            window = display.window();
            std::memcpy(window, in, width - before_wrap);
            in += width - before_wrap;
        }
        if (line_start + display::LINE_BYTES > 0xFFFF && !display.window_advanced) {
            display.advance_window();
            window = display.window();
        }
        display.window_advanced = false;
        line_start = static_cast<uint16_t>(line_start + display::LINE_BYTES);
    }
}

}  // namespace reader
