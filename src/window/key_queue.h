#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brix::window {

// The queue of key presses that __getkey reads, kept the way the pixel window
// keeps it: each update first empties it and then appends the keys that went
// down since the previous update, at most `capacity` of them; a read takes
// the oldest entry, and an empty queue reads as 0. The window backends that
// draw the window themselves use this; raylib keeps its own.
class KeyQueue {
  public:
    // Presses beyond this many in one update are dropped.
    static constexpr size_t capacity = 16;

    // Empties the queue: called at the start of each update's event poll, so
    // a key not read before the next update is lost.
    void clear() { count_ = 0, next_ = 0; }
    // Appends one key press with its key code; dropped when the queue holds
    // `capacity` presses already since the last clear, or when `code` is not
    // a key code (0 or negative).
    void press(int32_t code);
    // Removes and returns the oldest press, or 0 when none is left.
    int32_t take();
    // The number of presses still to be read.
    size_t size() const { return count_ - next_; }

  private:
    std::array<int32_t, capacity> codes_{};
    size_t count_ = 0;
    size_t next_ = 0;
};

} // namespace brix::window
