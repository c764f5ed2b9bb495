/*
 * Holds the single window backend of the process and decides which kind it is. On first use
 * activeBackend reads the environment variable, makeBackend turns the value into an object, and
 * that object stays in a function-local slot until installBackend replaces it. What an empty
 * choice means is fixed at build time by the preprocessor branches. The remaining functions word
 * and print the warning for a window that cannot be shown.
 */
#include "window/backend.h"

#include <cstdio>
#include <cstdlib>

#include "value/error.h"
#include "value/output.h"
#include "window/headless.h"

#if defined(BRIX_WINDOW_RAYLIB)
#include "window/raylib/raylib_backend.h"
#elif defined(BRIX_WINDOW_SDL)
#include "window/sdl/sdl_backend.h"
#elif defined(BRIX_WINDOW_CANVAS)
#include "window/canvas/canvas_backend.h"
#endif

namespace brix::window {

namespace {

// Starts out null. Returning a reference lets activeBackend fill the slot and installBackend
// replace its content.
std::unique_ptr<Backend>& activeSlot() {
    static std::unique_ptr<Backend> backend;
    return backend;
}

std::unique_ptr<Backend> makeNativeBackend() {
#if defined(BRIX_WINDOW_RAYLIB)
    return makeRaylibBackend();
#elif defined(BRIX_WINDOW_SDL)
    return makeSdlBackend();
#elif defined(BRIX_WINDOW_CANVAS)
    return makeCanvasBackend();
#else
    // A build without a window library still runs window programs: they draw
    // into memory, and BRIX_HEADLESS_FRAMES can show what they drew.
    return std::make_unique<HeadlessBackend>(headlessSettingsFromEnvironment());
#endif
}

// The display the environment names, or null.
const char* namedDisplay() {
    // DISPLAY comes first, so it is the one reported when both are set. A variable set to empty
    // text counts as unset.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* display = std::getenv(variable);
        if (display && *display)
            return display;
    }
    return nullptr;
}

} // namespace

std::string_view nativeBackendName() {
#if defined(BRIX_WINDOW_RAYLIB)
    return "raylib";
#elif defined(BRIX_WINDOW_SDL)
    return "sdl";
#elif defined(BRIX_WINDOW_CANVAS)
    return "canvas";
#else
    return "headless";
#endif
}

void warnWindowNotShown(std::string_view reason) {
    value::output::flush();
    std::string line = "brix: warning: " + std::string(reason) + "; the window is not shown\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

bool environmentNamesDisplay() {
    return namedDisplay() != nullptr;
}

std::string displayUnreachableReason() {
    if (const char* display = namedDisplay())
        return "cannot open the display \"" + std::string(display) + "\"";
    return "no display found";
}

std::unique_ptr<Backend> makeBackend(std::string_view choice) {
    if (choice.empty())
        return makeNativeBackend();
    if (choice == "headless")
        return std::make_unique<HeadlessBackend>(headlessSettingsFromEnvironment());
    throw value::BrixError(std::string(backendVariable) + " is \"" + std::string(choice) +
                           "\"; leave it unset or set it to \"headless\"");
}

Backend& activeBackend() {
    auto& backend = activeSlot();
    if (!backend) {
        // An unset variable gives null, which a string_view must not be built from, so it becomes
        // the empty choice. If makeBackend throws, the slot stays null and the next call tries
        // again.
        const char* choice = std::getenv(backendVariable);
        backend = makeBackend(choice ? choice : "");
    }
    return *backend;
}

void installBackend(std::unique_ptr<Backend> backend) {
    // The old backend is destroyed here, so references obtained earlier from activeBackend dangle.
    // Installing null makes the next activeBackend call choose from the environment again.
    activeSlot() = std::move(backend);
}

} // namespace brix::window
