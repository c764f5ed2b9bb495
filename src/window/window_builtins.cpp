#include "window/window_builtins.h"

#include "builtins/arguments.h"
#include "window/backend.h"

namespace brix::window {

using builtins::integerArgument;
using builtins::textArgument;
using value::Scope;
using value::Value;

Value builtinInitWin(Scope arguments) {
    // 1. The title, cut at its first NUL byte as a C string would be.
    std::string title = textArgument(arguments, 2, "__initwin");
    if (size_t nul = title.find('\0'); nul != std::string::npos)
        title.resize(nul);
    // 2. The height before the width: a failing conversion reports the
    //    height first.
    int32_t height = lowInt32(integerArgument(arguments, 1, "__initwin"));
    int32_t width = lowInt32(integerArgument(arguments, 0, "__initwin"));
    // 3. Open.
    activeBackend().open(width, height, title);
    return Value();
}

Value builtinCloseWin(Scope) {
    activeBackend().close();
    return Value();
}

Value builtinGetKey(Scope) {
    return Value::integer(activeBackend().nextKey());
}

Value builtinSetPixel(Scope arguments) {
    PixelRequest request;
    request.x = integerArgument(arguments, 0, "__setpixel");
    request.y = integerArgument(arguments, 1, "__setpixel");
    request.red = integerArgument(arguments, 2, "__setpixel");
    request.green = integerArgument(arguments, 3, "__setpixel");
    request.blue = integerArgument(arguments, 4, "__setpixel");
    pendingPixels().push(request);
    return Value();
}

Value builtinWinUpdate(Scope) {
    PendingPixels& pending = pendingPixels();
    activeBackend().drawFrame(pending.entries());
    pending.clear();
    return Value();
}

} // namespace brix::window
