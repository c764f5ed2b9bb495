#include "window/key_queue.h"

namespace brix::window {

void KeyQueue::press(int32_t code) {
    // Presses arrive only during an update's poll, right after the clear, so
    // this caps the presses of one update.
    if (code <= 0 || count_ == capacity)
        return;
    codes_[count_++] = code;
}

int32_t KeyQueue::take() {
    if (next_ == count_)
        return 0;
    return codes_[next_++];
}

} // namespace brix::window
