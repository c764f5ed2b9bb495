/*
 * Stores the picture as one flat array of packed colours, which draw updates in place and toPpm
 * unpacks into bytes.
 */
#include "window/framebuffer.h"

namespace brix::window {

void Framebuffer::reset(int32_t width, int32_t height) {
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    // Both sides are widened before multiplying, so the product cannot overflow 32 bits. The
    // assign also blackens pixels left from an earlier picture.
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
}

void Framebuffer::draw(const std::vector<PixelRequest>& pixels) {
    for (const PixelRequest& pixel : pixels) {
        int32_t x = drawnCoordinate(pixel.x);
        int32_t y = drawnCoordinate(pixel.y);
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            continue;
        // Alpha is always 255, so the new colour replaces the old one.
        uint32_t colour = uint32_t{drawnChannel(pixel.red)} << 16 | uint32_t{drawnChannel(pixel.green)} << 8 |
                          uint32_t{drawnChannel(pixel.blue)};
        // Rows lie one after another: with a width of 10, position (3, 2) is index 2 * 10 + 3 =
        // 23.
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = colour;
    }
}

std::string Framebuffer::toPpm() const {
    std::string image = "P6\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
    size_t header = image.size();
    // Three bytes per pixel, sized up front so the loop can write through a raw pointer.
    image.resize(header + pixels_.size() * 3);
    char* out = image.data() + header;
    for (uint32_t colour : pixels_) {
        *out++ = static_cast<char>(colour >> 16);
        *out++ = static_cast<char>(colour >> 8);
        *out++ = static_cast<char>(colour);
    }
    return image;
}

} // namespace brix::window
