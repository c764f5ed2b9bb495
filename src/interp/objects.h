#pragma once

#include <cstdint>

#include "value/text.h"
#include "value/value.h"

namespace brix::interp {

class ClassPlan;

// The plan of the class body the callee (a class or an object) would run
// for a new object, when it has one and the callee's origin is still the
// text it was made from; null otherwise.
const ClassPlan* classPlanOf(const value::Value& callee);
// The same with the prepared class body that holds the plan (it lives as
// long as that body) and the callee's origin attribute.
struct FoundPlan {
    const ClassPlan* plan = nullptr;
    const value::TextAnnotation* body = nullptr;
    value::Value* origin = nullptr;
};
FoundPlan findClassPlan(const value::Value& callee);
// The new object that instantiating the callee with the plan gives, when
// the caller's names include none of the plan's names, no argument waits
// for its trim, and `arguments[k]` is "argk" for every k the plan reads.
// An argument as the plan reads it: its Value, or (null) the fresh plain
// integer `number`.
struct PlanArgument {
    const value::Value* value = nullptr;
    int64_t number = 0;
};
value::Value instantiateByPlan(const value::Value& callee, const FoundPlan& found, const PlanArgument* arguments);

// A class snapshot literal in an expression, "C((name value) ...)": its
// attribute values are evaluated as expressions in an empty scope, with
// braced blocks becoming methods of the new object.
value::Value readClassLiteral(const value::Text& token);

} // namespace brix::interp
