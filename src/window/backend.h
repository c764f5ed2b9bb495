#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window/pixels.h"

namespace brix::window {

// What the window builtins need from whatever draws the window: the four
// operations below, nothing more. There are three: raylib itself when the
// build found it, an SDL2 substitute when it found SDL2 instead, and the
// headless one, which keeps the window in memory for tests.
//
// The builtins keep no state of their own and call these whatever the
// window's state is; each backend decides what a call without a window, or
// an open while one is open, means.
class Backend {
  public:
    virtual ~Backend() = default;

    // Opens a window of `width` by `height` pixels titled `title` (a text
    // without NUL bytes). The picture starts black.
    virtual void open(int32_t width, int32_t height, const std::string& title) = 0;
    // Closes the window.
    virtual void close() = 0;
    // One frame: draws `pixels` oldest first over what the window shows,
    // without clearing it, shows the result, and then takes in the window's
    // events, replacing the key queue with the keys pressed since the last
    // frame.
    virtual void drawFrame(const std::vector<PixelRequest>& pixels) = 0;
    // Removes and returns the oldest queued key press as a raylib key code,
    // or 0 when there is none.
    virtual int32_t nextKey() = 0;
};

// Tells the user, in one line on standard error after the pending output,
// that a window asked for is not shown and why (`reason`, e.g. "no display
// found"). The program goes on as if the window were closed: updates, key
// reads and closes do nothing until a window opens.
void warnWindowNotShown(std::string_view reason);

// Whether the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool environmentNamesDisplay();

// Why no window can be shown when the window system cannot be reached: "no
// display found" when the environment names no display, else which display
// could not be opened.
std::string displayUnreachableReason();

// The environment variable that picks the backend at run time: unset or
// empty for the one the build chose, "headless" for the in-memory one.
inline constexpr const char* backendVariable = "BRIX_WINDOW";

// The name of the backend the build chose: "raylib", "sdl" or "headless".
std::string_view nativeBackendName();

// The backend for a value of BRIX_WINDOW (see `backendVariable`). Raises a
// BrixError for a value it does not know.
std::unique_ptr<Backend> makeBackend(std::string_view choice);

// The backend of the process, made from BRIX_WINDOW on first use.
Backend& activeBackend();

// Makes `backend` the backend of the process, dropping the previous one
// without closing it. Tests use this to watch a headless window.
void installBackend(std::unique_ptr<Backend> backend);

} // namespace brix::window
