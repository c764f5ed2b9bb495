#pragma once

#include <memory>

#include "window/backend.h"

namespace brix::window {

// The SDL2 substitute for raylib: a real window of the requested size and
// title that shows one persistent framebuffer, and the keyboard turned into
// raylib key codes. Events are taken in only by an update, as raylib does;
// the window's close button is ignored. Without a window an update only
// empties the key queue and the key queue reads 0; an open while a window is
// open replaces it. When SDL cannot open a window it says so on standard
// output and the program runs on without one.
std::unique_ptr<Backend> makeSdlBackend();

} // namespace brix::window
