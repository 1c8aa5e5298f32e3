// SDL loaded when the first window opens, not when a program starts: the programs call SDL
// through the functions below, each of which finds its namesake in the library the first time.
// A headless run, a test of the PC or a song render never loads SDL nor the forty-odd libraries
// under it (X11, Wayland, the sound servers).
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "host/sdl/sdl_host.h"

namespace host {

namespace {

constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

void* library() {
    static void* const handle = ::dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// The library's function of that name. Every function here is called only once load_sdl has
// found the library; a library without one of them is not SDL 2.
template <class Function>
Function* find(const char* name) {
    void* f = library() ? ::dlsym(library(), name) : nullptr;
    if (!f) {
        std::fprintf(stderr, "%s has no %s\n", SDL_LIBRARY, name);
        std::abort();
    }
    return reinterpret_cast<Function*>(f);
}

}  // namespace

bool load_sdl(std::string& error) {
    if (library()) return true;
    const char* why = ::dlerror();
    error = why ? why : std::string("cannot load ") + SDL_LIBRARY;
    return false;
}

}  // namespace host

// Each declared as SDL.h declares it, so that a signature that differs does not compile.
#define FORWARD(result, name, parameters, arguments)                 \
    extern "C" result name parameters {                              \
        static auto* const f = host::find<result parameters>(#name); \
        return f arguments;                                          \
    }

FORWARD(int, SDL_Init, (Uint32 flags), (flags))
FORWARD(void, SDL_Quit, (void), ())
FORWARD(const char*, SDL_GetError, (void), ())
FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), ())
FORWARD(int, SDL_GetDesktopDisplayMode, (int index, SDL_DisplayMode* mode), (index, mode))
FORWARD(SDL_Window*, SDL_CreateWindow,
        (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
FORWARD(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
        (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
        (pixels, width, height, depth, pitch, format))
FORWARD(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
FORWARD(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
FORWARD(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
FORWARD(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
        (window, index, flags))
FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
FORWARD(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h))
FORWARD(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
        (renderer, r, g, b, a))
FORWARD(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
FORWARD(int, SDL_RenderCopy,
        (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to),
        (renderer, texture, from, to))
FORWARD(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
FORWARD(SDL_Texture*, SDL_CreateTexture,
        (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
        (renderer, format, access, w, h))
FORWARD(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
FORWARD(int, SDL_UpdateTexture,
        (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
        (texture, rect, pixels, pitch))
FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
FORWARD(int, SDL_SetRelativeMouseMode, (SDL_bool on), (on))
FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice,
        (const char* device, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* have,
         int changes),
        (device, capture, want, have, changes))
FORWARD(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pause), (device, pause))
FORWARD(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device))
FORWARD(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
FORWARD(void, SDL_GameControllerClose, (SDL_GameController * controller), (controller))
FORWARD(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController * controller),
        (controller))
FORWARD(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick))
