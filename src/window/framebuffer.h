#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "window/pixels.h"

namespace brix::window {

// The largest width or height a substitute window takes. A program that asks
// for more gets this many pixels on that side, so a wrong number costs at
// most a 256 MiB framebuffer instead of ending the process.
inline constexpr int32_t maximumWindowSide = 8192;

// The side a substitute window gets for a requested width or height: zero and
// negative sides become 1 and huge ones `maximumWindowSide`, so a window
// always opens and the pixels outside it simply draw nowhere.
constexpr int32_t windowSide(int32_t requested) {
    return requested < 1 ? 1 : requested > maximumWindowSide ? maximumWindowSide : requested;
}

// The picture of a substitute window, kept between updates: a pixel that no
// update sets keeps its colour, black at first. Each pixel is 0x00RRGGBB in
// one 32-bit word, rows top to bottom.
class Framebuffer {
  public:
    // Makes the picture `width` by `height` pixels, all black. The sides are
    // taken as they are: callers pass them through `windowSide` first.
    void reset(int32_t width, int32_t height);
    // Sets each pixel of `pixels` in order, so a later entry for the same
    // position wins. Entries outside the picture draw nothing.
    void draw(const std::vector<PixelRequest>& pixels);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The colour at a position inside the picture as 0x00RRGGBB.
    uint32_t at(int32_t x, int32_t y) const {
        return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    }
    // Every pixel, rows top to bottom.
    const std::vector<uint32_t>& pixels() const { return pixels_; }
    // The picture as a binary PPM image (P6, 8 bits a channel).
    std::string toPpm() const;

  private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};

} // namespace brix::window
