/*
 * Loads SDL2 at run time and fills a table of pointers to its functions. The first request does
 * the loading, and later ones get the same answer, success or failure, without another attempt. A
 * failure leaves its reason in a shared string, to be read after a request has returned null.
 */
#include "window/sdl/sdl_library.h"

#include <dlfcn.h>

#include <string>

namespace brix::window {

namespace {

std::string loadError;

bool load(SdlLibrary& library) {
    // RTLD_NOW makes unresolved function symbols fail here rather than at some later call into
    // SDL.
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        handle = dlopen("libSDL2.so", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror describes the latest failure, so the reason given is that of the second name
        // tried.
        loadError = dlerror();
        return false;
    }
    bool complete = true;
    // A missing function does not stop the search; when several are missing, the last one is
    // reported.
    auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (!function) {
            loadError = std::string("SDL2 lacks ") + name;
            complete = false;
        }
    };
    resolve(library.SetHint, "SDL_SetHint");
    resolve(library.InitSubSystem, "SDL_InitSubSystem");
    resolve(library.GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver");
    resolve(library.CreateWindow, "SDL_CreateWindow");
    resolve(library.DestroyWindow, "SDL_DestroyWindow");
    resolve(library.FlushEvents, "SDL_FlushEvents");
    resolve(library.GetWindowSurface, "SDL_GetWindowSurface");
    resolve(library.LockSurface, "SDL_LockSurface");
    resolve(library.UnlockSurface, "SDL_UnlockSurface");
    resolve(library.ConvertPixels, "SDL_ConvertPixels");
    resolve(library.UpdateWindowSurface, "SDL_UpdateWindowSurface");
    resolve(library.PollEvent, "SDL_PollEvent");
    resolve(library.GetError, "SDL_GetError");
    return complete;
}

} // namespace

const SdlLibrary* sdlLibrary() {
    static SdlLibrary library;
    static const bool loaded = load(library);
    return loaded ? &library : nullptr;
}

const char* sdlLoadError() { return loadError.c_str(); }

} // namespace brix::window
