#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brix::window {

// One request made by __setpixel: the five numbers exactly as the program
// gave them, converted to integers but not yet cut down. The cutting happens
// when the pixel is drawn, so a queued entry shows what the program asked for.
struct PixelRequest {
    int64_t x = 0;
    int64_t y = 0;
    int64_t red = 0;
    int64_t green = 0;
    int64_t blue = 0;
};

// The low 32 bits of a number as a signed integer: what a 32-bit int
// parameter of the window library receives from a BRIX integer.
constexpr int32_t lowInt32(int64_t number) {
    return static_cast<int32_t>(static_cast<uint32_t>(number));
}

// The coordinate a queued number draws at: its low 32 bits, so 2^32 + 5
// draws at 5 and 2^31 at a negative position, which draws nothing.
constexpr int32_t drawnCoordinate(int64_t number) {
    return lowInt32(number);
}

// The colour channel a queued number draws as: its low 8 bits, so 256 draws
// as 0, 300 as 44 and -1 as 255.
constexpr uint8_t drawnChannel(int64_t number) {
    return static_cast<uint8_t>(number);
}

// PendingPixels: the pixels queued since the last window update, oldest
// first. It belongs to the process, not to a window: pixels may be queued
// before a window opens, and opening or closing a window leaves them queued.
// It has no size limit; each update draws all of them and empties it.
class PendingPixels {
  public:
    // Appends `request` after every entry queued so far.
    void push(const PixelRequest& request) { entries_.push_back(request); }
    // The queued entries, oldest first.
    const std::vector<PixelRequest>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // Forgets every entry; done by each update once the frame is drawn.
    void clear() { entries_.clear(); }

  private:
    std::vector<PixelRequest> entries_;
};

// The one PendingPixels queue of the process.
PendingPixels& pendingPixels();

} // namespace brix::window
