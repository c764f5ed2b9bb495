#pragma once

#include <SDL.h>

namespace brix::window {

// The SDL2 functions the substitute window uses, loaded from the shared
// library the first time a window opens. Most programs never open one, and
// loading SDL (with the dozens of libraries it pulls in) at every start would
// slow every start down.
struct SdlLibrary {
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_FlushEvents) FlushEvents;
    decltype(&SDL_GetWindowSurface) GetWindowSurface;
    decltype(&SDL_LockSurface) LockSurface;
    decltype(&SDL_UnlockSurface) UnlockSurface;
    decltype(&SDL_ConvertPixels) ConvertPixels;
    decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface;
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_GetError) GetError;
};

// The loaded library, or null when it cannot be loaded (then `loadError`
// says why).
const SdlLibrary* sdlLibrary();
const char* sdlLoadError();

} // namespace brix::window
