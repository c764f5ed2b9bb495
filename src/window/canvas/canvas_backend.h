#pragma once

#include <memory>

#include "window/backend.h"

namespace brix::window {

// The window of brix in the browser: a <canvas> on the page (see
// web/README.md for the host functions it calls).
std::unique_ptr<Backend> makeCanvasBackend();

} // namespace brix::window
