#pragma once

#include "value/value.h"
#include "window/pixels.h"

namespace brix::window {

// The five window builtins. Each takes its own copy of the argument scope
// and reads "arg0", "arg1", ... from it; every number is asInteger of a copy
// of the argument. They keep no window state of their own: every call goes
// to the process's window backend (backend.h), whatever state it is in.

// __initwin: opens the window. The title is the rendered "arg2" up to its
// first NUL byte; then "arg1" (the height) and "arg0" (the width) are
// converted, in that order, and passed as their low 32 bits. Returns an
// "unspecified" value.
value::Value builtinInitWin(value::Scope arguments);

// __closewin: closes the window. Returns an "unspecified" value.
value::Value builtinCloseWin(value::Scope arguments);

// __getkey: the oldest key press taken in by the last update, as a raylib
// key code, removed from the queue; 0 when none is left. Returns an
// "integer".
value::Value builtinGetKey(value::Scope arguments);

// __setpixel: converts "arg0" to "arg4" in order (x, y, red, green, blue)
// and queues them unchanged in PendingPixels; draws nothing. Returns an
// "unspecified" value.
value::Value builtinSetPixel(value::Scope arguments);

// __winupdate: draws every pending pixel as one frame over the window's
// picture, without clearing it, takes in the window's events, and empties
// PendingPixels. Returns an "unspecified" value.
value::Value builtinWinUpdate(value::Scope arguments);

} // namespace brix::window
