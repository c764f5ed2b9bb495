#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brix::value {

// A name interned once for the whole process: scopes compare and hash these
// small numbers instead of texts. Interned names are never forgotten.
using NameId = uint32_t;

// Returns the id of a name, interning it on first sight.
NameId intern(std::string_view name);
// The id of a name already interned, or noName: for looking a name up, which
// must not grow the table (a name never interned is bound nowhere).
inline constexpr NameId noName = UINT32_MAX;
NameId knownName(std::string_view name);
// The text of an interned name.
const std::string& nameText(NameId id);

// Ids interned at start-up, in this order, so that they are constants.
namespace names {
inline constexpr NameId arg0 = 0;
inline constexpr NameId arg1 = 1;
inline constexpr NameId arg2 = 2;
inline constexpr NameId arg3 = 3;
inline constexpr NameId arg4 = 4;
inline constexpr NameId self = 5;
inline constexpr NameId element = 6;
inline constexpr NameId origin = 7;
inline constexpr NameId getsqbr = 8;
inline constexpr NameId setsqbr = 9;
inline constexpr NameId repl = 10;
} // namespace names

// The id of "arg" followed by index in decimal.
NameId argumentName(size_t index);

} // namespace brix::value
