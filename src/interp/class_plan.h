#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "value/names.h"
#include "value/text.h"
#include "value/value.h"

namespace brix::interp {

class PreparedBlock;
struct Operand;

// OPTIMIZATION: the plan of a class body that does nothing but give each of
// its names, once, a literal, one of the call's arguments or a function
// ("px = arg0", "count = 0", "total = { ... }"). Run for a new object, such
// a body finds each name in neither of its scopes when the caller's names
// do not include it, so it binds every one in its definitions, which become
// the object's attributes: the plan makes those Values straight away,
// without running the statements.
struct ClassPlanEntry {
    enum class Kind : uint8_t { Literal, Argument, Function };
    value::NameId name = 0;
    Kind kind = Kind::Literal;
    uint32_t argument = 0;           // Argument: the k of "argk"
    const Operand* operand = nullptr; // Literal: its value; Function: its block
};

class ClassPlan {
public:
    std::vector<ClassPlanEntry> entries;
    // How many arguments the call must give: one more than the highest k
    // of an "argk" read (a missing one would be read from the caller).
    uint32_t argumentsRead = 0;
    // The prepared right-hand sides the operands belong to.
    std::vector<value::Ref<value::TextAnnotation>> hold;

    // The most arguments a plan reads.
    static constexpr uint32_t maxArguments = 8;

    // The plan of a class body after its first run (its right-hand sides are
    // prepared then), or null when the body does anything else.
    static std::unique_ptr<ClassPlan> workOut(const PreparedBlock& body);
};

} // namespace brix::interp
