#pragma once

#include <memory>

#include "window/backend.h"

namespace brix::window {

// The window drawn by raylib itself: each operation is the matching raylib
// call and nothing else (InitWindow, CloseWindow, BeginDrawing with one
// DrawPixel per pixel and EndDrawing, GetKeyPressed). Calls in a state raylib
// does not allow, such as an update without a window, behave as raylib does.
std::unique_ptr<Backend> makeRaylibBackend();

} // namespace brix::window
