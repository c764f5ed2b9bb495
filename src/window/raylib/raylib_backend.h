#pragma once

#include <memory>

#include "window/backend.h"

namespace brix::window {

// The window drawn by raylib itself, behaving as the substitute does: the
// picture persists between updates (black at first), calls without a window
// do nothing, a second open replaces the window, sides are clamped to
// 1..8192, and without a display one warning goes to standard error. raylib's
// own log lines go to standard output, in order with the program's output.
std::unique_ptr<Backend> makeRaylibBackend();

} // namespace brix::window
