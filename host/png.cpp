// PNG files of the screen, written with libpng (the browser's host has its own encoder).
#include <png.h>

#include <unistd.h>

#include <cstdio>

#include "host/screen.h"

namespace host {

namespace {

// Writes the picture into f; false when libpng or the file failed. Leaves f open.
bool write_png_to(std::FILE* f, const Image& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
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
    return std::fflush(f) == 0 && !std::ferror(f);
}

bool write_and_close(std::FILE* f, const Image& image) {
    const bool written = write_png_to(f, image);
    return std::fclose(f) == 0 && written;
}

}  // namespace

bool write_png(const std::string& path, const Image& image) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    return f && write_and_close(f, image);
}

bool write_png(int fd, const Image& image) {
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        return false;
    }
    return write_and_close(f, image);
}

}  // namespace host
