/*
 * Creates the shared pixel queue the first time it is requested.
 */
#include "window/pixels.h"

namespace brix::window {

PendingPixels& pendingPixels() {
    static PendingPixels queue;
    return queue;
}

} // namespace brix::window
