// PNG files of the screen, written with libpng (the browser's host has its own encoder).
#include <png.h>

#include "host/new_file.h"
#include "host/screen.h"

namespace host {

namespace {

void write_bytes(png_structp png, png_bytep data, size_t n) {
    if (!static_cast<OutputFile*>(png_get_io_ptr(png))->write(data, n))
        png_error(png, "write failed");
}

void flush_nothing(png_structp) {}

// The writer says itself why it failed: libpng says nothing.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

}  // namespace

bool write_png(OutputFile& out, const Image& image) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.fail("the picture could not be made");  // kept only when no write failed first
        return false;
    }
    png_set_write_fn(png, &out, write_bytes, flush_nothing);
    // The picture's own indices and palette, compressed fast: a shot is a few hundred KB of
    // long runs, which the quickest setting packs nearly as well as the slowest.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < image.colours; ++i)
        palette[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
    png_set_PLTE(png, info, palette, image.colours);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !out.failed();
}

bool write_png(const std::string& path, const Image& image) {
    OutputFile out(path);
    return write_png(out, image) && out.commit();
}

}  // namespace host
