#pragma once

#include <cstdint>
#include <optional>

#include "interp/run_id.h"
#include "value/scope.h"
#include "value/value.h"

namespace brix::interp {

class Frame;

namespace detail {
// Plain integer Values that finished call frames held alone, one reference
// each, ready to serve as the next integer arguments.
inline constexpr uint32_t maxSpareIntegers = 16;
inline value::Value* spareIntegers[maxSpareIntegers];
inline uint32_t spareIntegerCount = 0;
} // namespace detail

// The scope of a called function body while it runs in a call frame: its
// caller's view, then the arguments (and "self") over it, then the builtins
// over all, exactly the working scope a run of the body would start with,
// and the new names its assignments make.
// OPTIMIZATION: a body that rebinds no name (PreparedBlock::rebindsNothing)
// changes that scope only by adding new names, so it is not built: a name
// is looked up in the builtins, the frame's own few entries and then its
// caller, whose bindings cannot change while it waits for the call. A
// caller that is itself a call frame answers from what it has already
// looked up, so a deep recursion does not walk every frame above it. The
// Scope itself is made only when something needs one (a builtin, a body
// that rebinds names, a block, a loop), and kept up to date from then on.
class CallFrame {
public:
    // A call made in a scope (a caller's lookup view), by a run (looked up
    // through its frame) or by the body of another call frame.
    explicit CallFrame(const value::Scope* caller) : id(newRunId()), callerScope_(caller) {}
    explicit CallFrame(const CallFrame* caller) : id(newRunId()), callerFrame_(caller) { inheritFound(*caller); }
    explicit CallFrame(const Frame* caller) : id(newRunId()), callerRun_(caller) {}
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // The Value the body's scope binds to the name, or null.
    [[gnu::always_inline]] value::Value* find(value::NameId name) const {
        if (const Entry* entry = argumentEntry(name))
            return entry->value ? entry->value : box(*const_cast<Entry*>(entry));
        if (value::Value* builtin = value::globalbuiltins::find(name))
            return builtin;
        return findPastBuiltins(name);
    }
    // What the name holds when it is a plain integer the frame keeps
    // without a Value (true, with `number` set); otherwise false, with
    // `found` the Value bound to the name, or null.
    [[gnu::always_inline]] bool findInteger(value::NameId name, int64_t& number, value::Value*& found) const {
        if (const Entry* entry = argumentEntry(name)) {
            if (entry->value) {
                found = entry->value;
                return false;
            }
            number = entry->number;
            return true;
        }
        if (value::Value* builtin = value::globalbuiltins::find(name)) {
            found = builtin;
            return false;
        }
        for (const Entry* entry = entries_; entry != entries_ + count_; ++entry)
            if (entry->name == name) {
                if (entry->value) {
                    found = entry->value;
                    return false;
                }
                number = entry->number;
                return true;
            }
        found = fromCaller(name);
        return false;
    }
    // Binds an argument or "self" over the caller's names: a later binding
    // of the same name replaces an earlier one. Only while the frame is set
    // up, before the body runs.
    void bind(value::NameId name, value::Ref<value::Value> value);
    // bind for an argument; `distinct`: the argument names are "arg0",
    // "arg1", ..., so no earlier one has this name.
    void bindArgument(value::NameId name, value::Ref<value::Value> value, bool distinct) {
        if (distinct && count_ < capacity_)
            entries_[count_++] = {name, value.leak(), 0};
        else
            bind(name, std::move(value));
    }
    // bindArgument for an argument that is a fresh plain integer.
    // OPTIMIZATION: it gets no Value until something needs one (see box);
    // nothing can tell a plain integer that only this frame holds from one
    // kept as a number.
    void bindIntegerArgument(value::NameId name, int64_t number, bool distinct) {
        if (distinct && count_ < capacity_)
            entries_[count_++] = {name, nullptr, number};
        else
            bindInteger(name, number);
    }
    // find, and when nothing binds the name, a fresh Value bound to it in
    // the frame (a new name of the body).
    value::Ref<value::Value> findOrCreate(value::NameId name);
    // How many names the frame binds itself, and forgetting those bound
    // after the first `count` (a "compare" body's new names end with it).
    uint32_t ownCount() const { return count_; }
    void dropOwnFrom(uint32_t count);

    // A fresh plain integer Value for an argument. OPTIMIZATION: the
    // integer arguments of finished calls that nothing else took hold of
    // are given out again instead of made anew; nothing can tell them from
    // new ones.
    static value::Ref<value::Value> integerArgument(int64_t number);

    // The body's working scope as a Scope, made on first use.
    const value::Scope& scope() const;

    // Unique among frames and runs, for the trim before a statement.
    const uint64_t id;

private:
    // What the caller's scope binds to the name.
    value::Value* fromCaller(value::NameId name) const;
    // find for a name that is no builtin's: a callee frame that found it
    // no builtin asks its caller frame this.
    [[gnu::always_inline]] value::Value* findPastBuiltins(value::NameId name) const {
        for (Entry* entry = entries_; entry != entries_ + count_; ++entry)
            if (entry->name == name)
                return entry->value ? entry->value : box(*entry);
        return fromCaller(name);
    }

    // A name and its Value. The frame's own entries hold a reference on
    // their Values, or keep a plain integer as `number` with no Value
    // (null) until one is needed. The names found in the caller frame hold
    // no reference (the caller's scopes hold them, unchanged, for as long
    // as this frame lives).
    struct Entry {
        value::NameId name;
        value::Value* value;
        int64_t number;
    };
    // OPTIMIZATION: the entry of "arg0" to "arg4" when the frame bound it
    // in its place (arguments are bound in order, each name once), else
    // null. Those names are no builtin's (globalbuiltins::add), so the
    // entry is what find gives.
    [[gnu::always_inline]] const Entry* argumentEntry(value::NameId name) const {
        static_assert(value::names::arg0 == 0 && value::names::arg4 == 4);
        if (name <= value::names::arg4 && name < count_ && entries_[name].name == name)
            return &entries_[name];
        return nullptr;
    }
    // OPTIMIZATION: a caller frame that found a name bound in its own
    // caller binds it the same way for as long as this frame lives (the
    // callers wait, and a later binding of that name in the caller frame
    // could only come from a lookup that found nothing): the first few
    // such names start out found here too, so a recursion finds its own
    // function in a step.
    void inheritFound(const CallFrame& caller) {
        const uint32_t count = caller.foundCount_ < inlineRoom ? caller.foundCount_ : inlineRoom;
        for (uint32_t index = 0; index < count; ++index)
            if (caller.found_[index].value)
                foundInline_[foundCount_++] = caller.found_[index];
    }
    // Gives an entry kept as a number its Value: a fresh plain integer.
    static value::Value* box(Entry& entry);
    void bindInteger(value::NameId name, int64_t number);
    // Room in the frame itself: most calls bind a few arguments and look up
    // a few names in their caller; more go to the heap.
    static constexpr uint32_t inlineRoom = 4;
    static void grow(Entry*& entries, uint32_t count, uint32_t& capacity, Entry* inlineEntries);
    // A new entry of the frame's own, holding one reference on its Value.
    void appendOwn(value::NameId name, value::Value* held);

    const value::Scope* callerScope_ = nullptr;
    const CallFrame* callerFrame_ = nullptr;
    const Frame* callerRun_ = nullptr;
    Entry* entries_ = ownInline_;
    uint32_t count_ = 0;
    uint32_t capacity_ = inlineRoom;
    // Names looked up in a caller that is a call frame, and what it gave
    // (null: unbound).
    mutable Entry* found_ = foundInline_;
    mutable uint32_t foundCount_ = 0;
    mutable uint32_t foundCapacity_ = inlineRoom;
    mutable std::optional<value::Scope> scope_;
    Entry ownInline_[inlineRoom];
    mutable Entry foundInline_[inlineRoom];
};

inline value::Ref<value::Value> CallFrame::integerArgument(int64_t number) {
    if (detail::spareIntegerCount == 0) {
        value::Ref<value::Value> fresh = value::Value::create();
        fresh->typeName = value::Tag::Integer;
        fresh->intValue = number;
        return fresh;
    }
    value::Value* spare = detail::spareIntegers[--detail::spareIntegerCount];
    spare->intValue = number;
    value::Ref<value::Value> taken(spare);
    spare->release(); // the reference the spares held
    return taken;
}

} // namespace brix::interp
