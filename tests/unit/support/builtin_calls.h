#pragma once

#include <initializer_list>
#include <string>

#include "value/value.h"

// Helpers for unit tests that call builtins directly, the way the
// interpreter does: arguments arrive as fresh heap Values named "arg0",
// "arg1", ... in the builtin's own scope.
namespace brix::testsupport {

// A string value; a bare literal would fit both makers of Value::string.
inline value::Value stringValue(std::string text) { return value::Value::string(std::move(text)); }

inline value::Value listOf(std::initializer_list<value::Value> elements) {
    value::Value list = value::Value::list();
    for (const value::Value& element : elements)
        list.items.mutate().push_back(value::Value::createCopy(element));
    return list;
}

inline value::Scope callWith(std::initializer_list<value::Value> arguments) {
    value::Scope scope;
    size_t index = 0;
    for (const value::Value& argument : arguments)
        scope.set(value::argumentName(index++), value::Value::createCopy(argument));
    return scope;
}

// Calls a builtin the way the interpreter does, with `arguments` bound as
// "arg0", "arg1", ... in a scope of their own.
inline value::Value callBuiltin(value::BuiltinFn builtin, std::initializer_list<value::Value> arguments = {}) {
    return builtin(callWith(arguments));
}

} // namespace brix::testsupport
