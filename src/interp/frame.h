#pragma once

#include "interp/engine.h"
#include "interp/lookup_cache.h"
#include "interp/run_id.h"
#include "value/scope.h"

namespace brix::interp {

// The working state of one run: W, N and the result.
class Frame {
public:
    Frame(value::Scope* visible, value::Scope* definition, RunResult& result);
    // A run whose visible scope is taken over and that has no definition
    // scope. `dropped`: nothing is written back at its end either.
    Frame(value::Scope&& visible, RunResult& result, bool dropped = false);
    // A run given one Scope as both its visible and its definition scope,
    // taken over as N (no write-back of W).
    struct BothScopes {};
    Frame(value::Scope&& both, RunResult& result, BothScopes);

    // W's Value for the name if W binds it, else N's, else null.
    [[gnu::always_inline]] value::Value* find(value::NameId name) const {
        if (value::Value* found = working_.find(name))
            return found;
        // While W binds every name N binds, N need not be asked.
        return viewIsWorking_ ? nullptr : definitions_.find(name);
    }
    // find, remembered by `cache` for as long as W and N keep their versions.
    // While W is the lookup view, N is not asked and its version does not
    // count: the answer is then the one W as a lone Scope gives.
    [[gnu::always_inline]] value::Value* find(value::NameId name, LookupCache& cache) const {
        const uint64_t definitions = viewIsWorking_ ? 0 : definitions_.version();
        if (cache.working != working_.version() || cache.definitions != definitions) {
            cache.slot = findSlot(name);
            cache.working = working_.version();
            cache.definitions = definitions;
        }
        return cache.value();
    }
    // Whether W and N still have the versions `stamp` was given by
    // stampNames: if so, find gives what it gave then for any name.
    bool namesKept(const LookupCache& stamp) const {
        return stamp.working == working_.version() &&
               stamp.definitions == (viewIsWorking_ ? 0 : definitions_.version());
    }
    void stampNames(LookupCache& stamp) const {
        stamp.working = working_.version();
        stamp.definitions = viewIsWorking_ ? 0 : definitions_.version();
    }
    // The entry find takes the Value from, or null.
    const value::Ref<value::Value>* findSlot(value::NameId name) const {
        if (const value::Ref<value::Value>* found = working_.findSlot(name))
            return found;
        return viewIsWorking_ ? nullptr : definitions_.findSlot(name);
    }
    // find, and when neither scope binds the name, a fresh Value bound in N.
    value::Ref<value::Value> findOrCreate(value::NameId name);
    value::Ref<value::Value> findOrCreate(value::NameId name, LookupCache& cache) {
        if (value::Value* found = find(name, cache))
            return value::Ref<value::Value>(found);
        return findOrCreate(name);
    }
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
    // Unique to the run: a body run again in the same frame takes a new one.
    uint64_t id;

private:
    friend class BodyRuns;
    const value::Scope& layeredView() const;
    // Makes the frame a fresh run's (new id, not ended, no view built) once
    // W and N have been set for it.
    void restart(bool viewIsWorking) {
        id = newRunId();
        result.ended = false;
        // A view made for the last run holds its Values: let go of them.
        if (view_.baseBuffer() || view_.overlayBuffer() || view_.includesBuiltins())
            view_ = value::Scope();
        viewValid_ = false;
        viewIsWorking_ = viewIsWorking;
    }

    value::Scope working_;
    value::Scope definitions_;
    mutable value::Scope view_;
    mutable bool viewValid_ = false;
    // W binds every name N binds, so W is the lookup view.
    bool viewIsWorking_ = true;
    // W and N are both dropped at the end of the run, so only what the two
    // bind together can ever be seen: a name the run binds first joins W,
    // which keeps W the lookup view (OPTIMIZATION).
    bool dropped_ = false;
};

// Ends the frame's run with the result of a body run that ended.
inline void passOnEnd(Frame& frame, RunResult& body) {
    frame.result.returnValue = std::move(body.returnValue);
    frame.result.ended = true;
}

// The runs of a loop body, one per iteration, in one frame: each run starts
// exactly as a fresh run would ("until": the block scope as both W and N, N
// going on to the next run; "each": the block scope taken over as W with
// the element bound, W going on), without making and dropping a frame.
class BodyRuns {
public:
    struct Both {};
    BodyRuns(value::Scope&& block, Both);
    struct Working {};
    BodyRuns(value::Scope&& block, Working);
    BodyRuns(const BodyRuns&) = delete;
    BodyRuns& operator=(const BodyRuns&) = delete;

    // One more run of the body; "each" binds the element first.
    RunResult& runBoth(const PreparedBlock& block);
    RunResult& runWith(const PreparedBlock& block, value::NameId name, value::Ref<value::Value> value);

private:
    RunResult result_;
    Frame frame_;
    bool started_ = false;
};

} // namespace brix::interp
