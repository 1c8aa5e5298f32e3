#include "tools/export/screens.h"

#include <memory>

#include "display/display.h"
#include "display/palettes.h"
#include "reader/article_layout.h"
#include "reader/bar_layout.h"
#include "reader/page_renderer.h"
#include "reader/pictures.h"
#include "shell/menu_layout.h"

namespace issue_export {

namespace {

void dac_write(platform::Pc& pc, uint8_t entry, const reader::Rgb& rgb) {
    pc.dac_write(entry, rgb[0], rgb[1], rgb[2]);
}

reader::Rgb palette_entry(uint8_t entry) {
    // Three bytes per entry: entry 2 occupies bytes 6 to 8. These are raw DAC values, unlike the
    // converted ones of reader_colour.
    const display::Palette& p = display::READER_PALETTE;
    return {p[3 * entry], p[3 * entry + 1], p[3 * entry + 2]};
}

}  // namespace

std::array<uint8_t, 3> reader_colour(uint8_t entry) {
    const std::array<uint8_t, 768> colours = host::dac_colours(display::READER_PALETTE);
    return {colours[3 * entry], colours[3 * entry + 1], colours[3 * entry + 2]};
}

host::Image page_screen(platform::Pc& pc, const Issue& issue, const Article& article, int page) {
    display::Display display(pc);
    // VBE mode 0x101 is 640x480 with 256 colours.
    pc.vbe_set_mode(0x101);
    // Video memory is reached one window at a time, so each window is placed and then cleared.
    for (uint16_t k = 0; k < display::VIDEO_BYTES / display::WINDOW_BYTES; ++k) {
        display.place_window(k);
        display.clear_window();
    }
    auto data = std::make_unique<reader::ReaderData>();
    std::copy(article.chars.begin(), article.chars.end(), data->char_plane.begin());
    std::copy(article.colours.begin(), article.colours.end(), data->colour_plane.begin());
    data->page_count = article.page_count;
    const uint16_t p = static_cast<uint16_t>(page);
    reader::render_page(display, *data, p);
    reader::draw_page_pictures(pc, display, *data, p);
    display.copy_screen_run(issue.screen_file().data() + shell::BAR_FILE_OFFSET, reader::BAR_BYTES,
                            reader::BAR_START);

    // The whole palette is loaded first, because the marker and button writes below replace some
    // of its entries.
    pc.dac_set_index(0);
    pc.dac_put_colours(display::READER_PALETTE.data(), 256);
    // With page 2 of a five-page article, counted from 0, markers 0 to 2 get the current colour
    // and 3 and 4 the ordinary one.
    for (int i = 0; i < article.page_count; ++i)
        dac_write(pc, static_cast<uint8_t>(reader::FIRST_MARKER + i),
                  palette_entry(i <= page ? reader::CURRENT_MARKER_ENTRY : reader::MARKER_ENTRY));
    dac_write(pc, reader::PREVIOUS_BUTTON_ENTRY, reader::BUTTON_IDLE_RGB);
    dac_write(pc, reader::NEXT_BUTTON_ENTRY, reader::BUTTON_IDLE_RGB);
    // Only the entry whose offset equals the chosen button is highlighted: the next button on
    // later pages, the previous button on page 0.
    for (uint8_t b = 0; b < 3; ++b)
        dac_write(pc, static_cast<uint8_t>(reader::FIRST_HIGHLIGHT_ENTRY + b),
                  b == (page > 0 ? reader::BUTTON_NEXT : reader::BUTTON_PREVIOUS)
                      ? reader::BUTTON_HIGHLIGHT_RGB
                      : reader::BUTTON_UNLIT_RGB);
    host::Image image;
    host::render_screen(pc, image);
    return image;
}

host::Image end_screen_image(platform::Pc& pc, const Issue& issue) {
    pc.show_text_screen(issue.end_screen());
    // Bit 5 of the CRTC's cursor start register turns the cursor off.
    pc.crtc_write(0x0A, 0x20);  // no cursor
    host::Image image;
    host::render_screen(pc, image);
    return image;
}

host::Image picture_image(const Issue& issue, bool large, int number) {
    const int width = large ? reader::LARGE_PICTURE_WIDTH : reader::SMALL_PICTURE_WIDTH;
    const int height = large ? reader::LARGE_PICTURE_HEIGHT : reader::SMALL_PICTURE_HEIGHT;
    const std::vector<uint8_t>& file = large ? issue.large_pictures() : issue.small_pictures();
    host::Image image;
    image.width = width;
    image.height = height;
    // Pictures lie back to back, one byte per pixel, so number 2 starts after 2 * width * height
    // bytes. The number is not tested here and must be below the count the file holds, as
    // check_cells ensures for those shown on pages.
    const uint8_t* first = file.data() + static_cast<size_t>(number) * width * height;
    image.pixels.assign(first, first + static_cast<size_t>(width) * height);
    image.palette = host::dac_colours(display::READER_PALETTE);
    return image;
}

}  // namespace issue_export
