#include "window/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "value/output.h"
#include "window/framebuffer.h"
#include "window/key_queue.h"
#include "window/sdl/sdl_keys.h"
#include "window/sdl/sdl_library.h"

namespace brix::window {

namespace {

class SdlBackend final : public Backend {
  public:
    // The video system stays up once started, to the end of the process:
    // shutting it down unloads the X libraries together with memory they
    // still hold, which leak checkers then report.
    ~SdlBackend() override { close(); }

    void open(int32_t width, int32_t height, const std::string& title) override {
        close();
        value::output::flush();
        // Without a display named, SDL would only try its drivers one after
        // another (some complain on standard error) and fail; a driver
        // chosen by SDL_VIDEODRIVER is left to SDL.
        if (!environmentNamesDisplay() && !std::getenv("SDL_VIDEODRIVER")) {
            warnWindowNotShown("no display found");
            return;
        }
        if (!sdl_) {
            sdl_ = sdlLibrary();
            if (!sdl_) {
                warnWindowNotShown(std::string("cannot load SDL2 (") + sdlLoadError() + ")");
                return;
            }
        }
        if (!videoStarted_) {
            // SDL would otherwise turn Ctrl-C into a quit event, which nothing
            // reads: the program could no longer be interrupted.
            sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            // Without a display the video system does not start; the
            // next open tries again.
            if (sdl_->InitSubSystem(SDL_INIT_VIDEO) != 0) {
                warnWindowNotShown(displayUnreachableReason());
                return;
            }
            videoStarted_ = true;
            // Asked to draw into memory (SDL_VIDEODRIVER), SDL shows nothing.
            if (const char* driver = sdl_->GetCurrentVideoDriver();
                driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy"))
                warnWindowNotShown("no display found");
        }
        int32_t windowWidth = windowSide(width);
        int32_t windowHeight = windowSide(height);
        window_ = sdl_->CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   windowWidth, windowHeight, SDL_WINDOW_SHOWN);
        if (!window_) {
            warnWindowNotShown(std::string("SDL could not open the window (") + sdl_->GetError() + ")");
            return;
        }
        framebuffer_.reset(windowWidth, windowHeight);
        present();
    }

    void close() override {
        keys_.clear();
        if (!window_)
            return;
        value::output::flush();
        sdl_->DestroyWindow(window_);
        window_ = nullptr;
        framebuffer_.reset(0, 0);
        // Presses on the closed window must not reach the next one.
        sdl_->FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void drawFrame(const std::vector<PixelRequest>& pixels) override {
        keys_.clear();
        if (!window_)
            return;
        framebuffer_.draw(pixels);
        present();
        takeEvents();
    }

    int32_t nextKey() override { return keys_.take(); }

  private:
    // Copies the framebuffer into the window and shows it. The window may
    // have been resized by a window manager; only the common part is copied.
    void present() {
        SDL_Surface* surface = sdl_->GetWindowSurface(window_);
        if (!surface)
            return;
        int width = std::min(surface->w, framebuffer_.width());
        int height = std::min(surface->h, framebuffer_.height());
        if (SDL_MUSTLOCK(surface) && sdl_->LockSurface(surface) != 0)
            return;
        sdl_->ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, framebuffer_.pixels().data(),
                          framebuffer_.width() * 4, surface->format->format, surface->pixels, surface->pitch);
        if (SDL_MUSTLOCK(surface))
            sdl_->UnlockSurface(surface);
        sdl_->UpdateWindowSurface(window_);
    }

    // Takes in every waiting event: key presses (not repeats, not releases)
    // join the key queue as raylib key codes. A window that was uncovered
    // is shown again, since nothing else redraws it before the next update.
    void takeEvents() {
        bool exposed = false;
        SDL_Event event;
        while (sdl_->PollEvent(&event)) {
            if (event.type == SDL_KEYDOWN && event.key.repeat == 0)
                keys_.press(raylibKeyCode(event.key.keysym.scancode));
            else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                exposed = true;
        }
        if (exposed)
            present();
    }

    const SdlLibrary* sdl_ = nullptr;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    Framebuffer framebuffer_;
    KeyQueue keys_;
};

} // namespace

std::unique_ptr<Backend> makeSdlBackend() {
    return std::make_unique<SdlBackend>();
}

} // namespace brix::window
