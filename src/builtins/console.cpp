/*
 * Implements the console builtins as thin steps between a call's scope and the terminal: arguments
 * are fetched and converted first, then bytes go out through value::output or come in through
 * term. Builtins that only write hand back a default Value.
 */
#include "builtins/console.h"

#include <optional>
#include <string>

#include "builtins/arguments.h"
#include "term/input.h"
#include "value/convert.h"
#include "value/output.h"

namespace brix::builtins {

using value::Value;

LineEnd lineEndFor(std::string_view mode) {
    if (mode == "r")
        return LineEnd::CarriageReturn;
    if (mode == "nah")
        return LineEnd::None;
    return LineEnd::LineFeed;
}

Value builtinPrint(value::Scope arguments) {
    // 1. The text.
    value::output::write(textArgument(arguments, 0, "print"));
    // 2.-3. The line end: the optional "arg1" picks it.
    const Value* mode = optionalArgument(arguments, 1);
    // The mode is rendered to text before it is compared, so a value of any type is accepted, and
    // one that matches neither word ends the line normally.
    switch (mode ? lineEndFor(value::render(*mode)) : LineEnd::LineFeed) {
    case LineEnd::CarriageReturn: value::output::write('\r'); break;
    case LineEnd::None: break;
    case LineEnd::LineFeed: value::output::lineEnd(); break;
    }
    return Value();
}

Value builtinInput(value::Scope) { return Value::string(term::readLine()); }

Value builtinGetchar(value::Scope) {
    std::optional<unsigned char> code = term::readKeyCode();
    // End of input gives an empty string, whereas a key code of 0 still gives a string of length
    // one.
    if (!code)
        return Value::string(std::string());
    return Value::string(std::string(1, static_cast<char>(*code)));
}

Value builtinSetCursPos(value::Scope arguments) {
    // The row ("arg1") is read before the column ("arg0"), as it is written.
    int64_t row = integerArgument(arguments, 1, "setcurspos");
    // With both arguments missing, the error therefore names arg1. Row 3 and column 10 write ESC
    // "[3;10H".
    int64_t column = integerArgument(arguments, 0, "setcurspos");
    value::output::write("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
    return Value();
}

Value builtinBeep(value::Scope) {
    value::output::write('\a');
    return Value();
}

} // namespace brix::builtins
