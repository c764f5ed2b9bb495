#include "window/raylib/raylib_backend.h"

// raylib's header tests __STDC_VERSION__, which C++ leaves undefined; that
// is harmless but trips our -Wundef when the header is not a system one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wundef"
#include <raylib.h>
#pragma GCC diagnostic pop

#include <cstdio>

#include "value/output.h"

namespace brix::window {

namespace {

class RaylibBackend final : public Backend {
  public:
    void open(int32_t width, int32_t height, const std::string& title) override {
        // raylib logs through C's stdout: our pending output goes first, and
        // its lines go out before anything we write later.
        value::output::flush();
        InitWindow(width, height, title.c_str());
        std::fflush(stdout);
    }

    void close() override {
        value::output::flush();
        CloseWindow();
        std::fflush(stdout);
    }

    void drawFrame(const std::vector<PixelRequest>& pixels) override {
        BeginDrawing();
        for (const PixelRequest& pixel : pixels) {
            Color colour{drawnChannel(pixel.red), drawnChannel(pixel.green), drawnChannel(pixel.blue), 255};
            DrawPixel(drawnCoordinate(pixel.x), drawnCoordinate(pixel.y), colour);
        }
        // Shows the frame and takes in the events, which refills the queue
        // that GetKeyPressed reads. raylib may log here too (a screenshot
        // key, for one), so the output is kept in order around it.
        value::output::flush();
        EndDrawing();
        std::fflush(stdout);
    }

    int32_t nextKey() override { return GetKeyPressed(); }
};

} // namespace

std::unique_ptr<Backend> makeRaylibBackend() {
    return std::make_unique<RaylibBackend>();
}

} // namespace brix::window
