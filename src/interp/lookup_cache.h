#pragma once

#include <cstdint>

#include "value/scope.h"

namespace brix::interp {

// Where one place in the program last found its name, and in which scopes:
// the entry (null: none) stays the one that holds the name's Value while
// the scopes keep their versions (Scope::version), which no other Scope
// ever has. OPTIMIZATION: a variable read in a loop is looked up once, not
// on every run of it, even while assignments give it new Values.
struct LookupCache {
    uint64_t working = 0;     // W's version, or the version of the Scope searched
    uint64_t definitions = 0; // N's version; 0 for a lone Scope, or W alone
    const value::Ref<value::Value>* slot = nullptr;

    value::Value* value() const { return slot ? slot->get() : nullptr; }

    // The name in a lone Scope.
    value::Value* find(const value::Scope& scope, value::NameId name) {
        if (working != scope.version() || definitions != 0) {
            slot = scope.findSlot(name);
            working = scope.version();
            definitions = 0;
        }
        return value();
    }
};

} // namespace brix::interp
