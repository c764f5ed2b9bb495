#include "window/raylib/raylib_backend.h"

// raylib's header tests __STDC_VERSION__, which C++ leaves undefined; that
// is harmless but trips our -Wundef when the header is not a system one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wundef"
#include <raylib.h>
#pragma GCC diagnostic pop

#include <cstdio>

#include "value/output.h"
#include "window/framebuffer.h"

// GLFW, which raylib's desktop build opens its window with. raylib 5.0 goes
// on after GLFW fails to start (no display) or finds no monitor, and then
// crashes in its first OpenGL call; so brix asks GLFW first. The references
// are weak: a raylib built on another window layer has no GLFW, and then the
// environment alone says whether there is a display. GLFW being started
// twice is allowed (the second start does nothing).
extern "C" {
struct GLFWmonitor;
__attribute__((weak)) int glfwInit(void);
__attribute__((weak)) void glfwTerminate(void);
__attribute__((weak)) GLFWmonitor* glfwGetPrimaryMonitor(void);
}

namespace brix::window {

namespace {

// Whether raylib can open a window: GLFW starts and finds a monitor.
bool displayReachable() {
    if (!glfwInit)
        return environmentNamesDisplay();
    if (!glfwInit())
        return false;
    if (glfwGetPrimaryMonitor && !glfwGetPrimaryMonitor()) {
        if (glfwTerminate)
            glfwTerminate();
        return false;
    }
    return true;
}

// The picture lives in a canvas of the window's size (a render texture)
// rather than in the window's own buffers: raylib swaps double buffers, and
// what a back buffer holds after a swap depends on the driver. Each update
// draws its pixels into the canvas and then copies the whole canvas to the
// window, so the window shows exactly what the program drew, undrawn pixels
// keep their colour and the picture starts black, as with the substitute.
// Besides the calls the builtins name, this takes LoadRenderTexture and
// UnloadRenderTexture, BeginTextureMode and EndTextureMode, ClearBackground
// and DrawTextureRec (the canvas flipped, as OpenGL keeps it bottom up), and
// IsWindowReady.
//
// Calls without a window do nothing (a key read gives 0); a second open
// closes the first window; sides are clamped by `windowSide`; without a
// display one warning goes to standard error and the program goes on without
// a window.
class RaylibBackend final : public Backend {
  public:
    void open(int32_t width, int32_t height, const std::string& title) override {
        close();
        // raylib logs through C's stdout: our pending output goes first, and
        // its lines go out before anything we write later.
        value::output::flush();
        if (!displayReachable()) {
            warnWindowNotShown(displayUnreachableReason());
            return;
        }
        int32_t windowWidth = windowSide(width);
        int32_t windowHeight = windowSide(height);
        InitWindow(windowWidth, windowHeight, title.c_str());
        std::fflush(stdout);
        if (!IsWindowReady()) {
            warnWindowNotShown("raylib could not open the window");
            return;
        }
        canvas_ = LoadRenderTexture(windowWidth, windowHeight);
        if (canvas_.id == 0) {
            CloseWindow();
            std::fflush(stdout);
            warnWindowNotShown("raylib could not make the window's canvas");
            return;
        }
        BeginTextureMode(canvas_);
        ClearBackground(BLACK);
        EndTextureMode();
        open_ = true;
        present();
    }

    void close() override {
        if (!open_)
            return;
        value::output::flush();
        UnloadRenderTexture(canvas_);
        CloseWindow();
        std::fflush(stdout);
        open_ = false;
    }

    void drawFrame(const std::vector<PixelRequest>& pixels) override {
        if (!open_)
            return;
        BeginTextureMode(canvas_);
        for (const PixelRequest& pixel : pixels) {
            Color colour{drawnChannel(pixel.red), drawnChannel(pixel.green), drawnChannel(pixel.blue), 255};
            DrawPixel(drawnCoordinate(pixel.x), drawnCoordinate(pixel.y), colour);
        }
        EndTextureMode();
        present();
    }

    int32_t nextKey() override { return open_ ? GetKeyPressed() : 0; }

  private:
    // Copies the canvas to the window and ends the frame, which shows it and
    // takes in the events, refilling the queue that GetKeyPressed reads.
    void present() {
        BeginDrawing();
        ClearBackground(BLACK);
        auto width = static_cast<float>(canvas_.texture.width);
        auto height = static_cast<float>(canvas_.texture.height);
        DrawTextureRec(canvas_.texture, Rectangle{0, 0, width, -height}, Vector2{0, 0}, WHITE);
        // raylib may log here too, so the output is kept in order around it.
        value::output::flush();
        EndDrawing();
        std::fflush(stdout);
    }

    bool open_ = false;
    RenderTexture2D canvas_{};
};

} // namespace

std::unique_ptr<Backend> makeRaylibBackend() {
    return std::make_unique<RaylibBackend>();
}

} // namespace brix::window
