/*
 * Gives a program its desktop identity: an id derived from its name goes into the environment for
 * SDL, and a PNG found relative to the running program goes onto the window. The first file that
 * decodes ends the search; with none, the window stays unchanged.
 */
#include "host/sdl/window_icon.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "host/issue_folder.h"

namespace host {

std::string application_id(const std::string& program_name) {
    return "org.korvane." + program_name;
}

void use_application_id(const std::string& program_name) {
    const std::string id = application_id(program_name);
    ::setenv("SDL_VIDEO_X11_WMCLASS", id.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", id.c_str(), 0);
}

void set_window_icon(SDL_Window* window) {
    const std::filesystem::path programs = running_program().parent_path();
    for (const char* theme : {"../icons", "../share/icons/hicolor"}) {
        const std::filesystem::path file = programs / theme / "64x64/apps/korvane.png";
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, file.c_str())) continue;
        // Set before the buffer is sized, since PNG_IMAGE_SIZE counts channels by format: 64x64 in
        // RGBA needs 16384 bytes.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        png_image_free(&image);
        if (!read) continue;
        const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
        // The surface borrows the pixels, so it is freed before the vector goes.
        if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                pixels.data(), width, height, 32, 4 * width, SDL_PIXELFORMAT_RGBA32)) {
            SDL_SetWindowIcon(window, icon);  // the window keeps a copy
            SDL_FreeSurface(icon);
        }
        return;
    }
}

}  // namespace host
