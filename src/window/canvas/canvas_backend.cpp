#include "window/canvas/canvas_backend.h"

#include <emscripten.h>

#include "window/framebuffer.h"
#include "window/key_queue.h"

// The pixel window as a <canvas> on the page. brix keeps the picture itself,
// as the other substitute windows do (persistent, black at first), and hands
// it to the page after each update; the page shows it at most once per
// screen refresh. Key presses reach brix as raylib key codes, which the page
// works out from the browser's key events; each update takes in the presses
// since the previous one, so a program that reads keys must update the
// window regularly, as with raylib.

namespace brix::window {

namespace {

EM_JS(void, hostWindowOpen, (int width, int height, const char* title), {
    Module.brixHost.windowOpen(width, height, UTF8ToString(title));
});

EM_JS(void, hostWindowFrame, (const uint32_t* pixels, int width, int height, int last), {
    Module.brixHost.windowFrame(HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height), width, height,
                                last !== 0);
});

EM_JS(void, hostWindowClose, (), { Module.brixHost.windowClose(); });

EM_JS(int, hostNextWindowKey, (), { return Module.brixHost.nextWindowKey(); });

class CanvasBackend final : public Backend {
  public:
    void open(int32_t width, int32_t height, const std::string& title) override {
        open_ = true;
        framebuffer_.reset(windowSide(width), windowSide(height));
        hostWindowOpen(framebuffer_.width(), framebuffer_.height(), title.c_str());
        takeKeys(false);
    }

    void close() override {
        if (open_)
            showFrame(true);
        open_ = false;
        framebuffer_.reset(0, 0);
        keys_.clear();
        hostWindowClose();
    }

    void drawFrame(const std::vector<PixelRequest>& pixels) override {
        keys_.clear();
        if (open_) {
            framebuffer_.draw(pixels);
            showFrame(false);
        }
        // Without a window no key press can arrive: the page's presses are
        // dropped.
        takeKeys(open_);
    }

    int32_t nextKey() override { return keys_.take(); }

  private:
    void showFrame(bool last) {
        hostWindowFrame(framebuffer_.pixels().data(), framebuffer_.width(), framebuffer_.height(), last ? 1 : 0);
    }

    // The presses since the previous update, into the queue (or dropped).
    void takeKeys(bool keep) {
        for (int32_t code = hostNextWindowKey(); code != 0; code = hostNextWindowKey())
            if (keep)
                keys_.press(code);
    }

    bool open_ = false;
    Framebuffer framebuffer_;
    KeyQueue keys_;
};

} // namespace

std::unique_ptr<Backend> makeCanvasBackend() { return std::make_unique<CanvasBackend>(); }

} // namespace brix::window
