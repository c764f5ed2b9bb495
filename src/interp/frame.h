#pragma once

#include "interp/engine.h"
#include "value/scope.h"

namespace brix::interp {

// The working state of one run: W, N and the result.
class Frame {
public:
    Frame(value::Scope* visible, value::Scope* definition, RunResult& result);
    // A run whose visible scope is taken over (no write-back) and that has
    // no definition scope.
    Frame(value::Scope&& visible, RunResult& result);
    // A run given one Scope as both its visible and its definition scope,
    // taken over as N (no write-back of W).
    struct BothScopes {};
    Frame(value::Scope&& both, RunResult& result, BothScopes);

    // W's Value for the name if W binds it, else N's, else null.
    value::Value* find(value::NameId name) const {
        if (value::Value* found = working_.find(name))
            return found;
        return definitions_.find(name);
    }
    // find, and when neither scope binds the name, a fresh Value bound in N.
    value::Ref<value::Value> findOrCreate(value::NameId name);
    // Rebinds the name in W if W binds it, else in N.
    void bind(value::NameId name, value::Ref<value::Value> value);

    // Every name of W and N, W's Value where both bind it: the scope every
    // expression of the run is evaluated in.
    const value::Scope& lookupView() const {
        // OPTIMIZATION: while W binds every name N binds (N is empty, or the
        // run was given one Scope as both) the view is W itself.
        return viewIsWorking_ ? working_ : layeredView();
    }
    // Every name of W and N, N's Value where both bind it: the visible scope
    // of a "compare", "each" or "until" body.
    value::Scope blockScope() const { return value::Scope::layered(working_, definitions_); }

    value::Scope& working() { return working_; }
    value::Scope& definitions() { return definitions_; }
    // Call after W or N changed behind the frame's back (exec, also).
    void scopesChanged() {
        viewValid_ = false;
        viewIsWorking_ = definitions_.empty();
    }

    RunResult& result;
    const uint64_t id;

private:
    const value::Scope& layeredView() const;

    value::Scope working_;
    value::Scope definitions_;
    mutable value::Scope view_;
    mutable bool viewValid_ = false;
    // W binds every name N binds, so W is the lookup view.
    bool viewIsWorking_ = true;
};

} // namespace brix::interp
