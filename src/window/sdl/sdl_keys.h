#pragma once

#include <SDL.h>

#include <cstdint>

namespace brix::window {

// The raylib key code of a key that SDL reports, or 0 for a key raylib has
// no code for (such a press is not queued). Keys are matched by position, as
// raylib does: the key where a US keyboard has A is 65 whatever the layout
// and the shift state; keypad keys have codes of their own.
int32_t raylibKeyCode(SDL_Scancode scancode);

} // namespace brix::window
