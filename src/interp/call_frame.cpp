/*
 * Binds the names of one call in a small array of entries and asks the caller for names not found
 * there. Binding fills the array before the body runs, and findOrCreate then appends the body's
 * new names. scope() builds a full Scope from the same entries on demand; after that, findOrCreate
 * adds to both, and dropOwnFrom discards the Scope.
 */
#include "interp/call_frame.h"

#include <algorithm>

#include "interp/frame.h"

namespace brix::interp {

using namespace value;

CallFrame::~CallFrame() {
    for (uint32_t index = 0; index < count_; ++index) {
        Value* value = entries_[index].value;
        if (!value)
            continue;
        // A count of 1 means the entry holds the only reference, so integerArgument can later
        // overwrite the number unseen. That reference moves to the spare list instead of being
        // released.
        if (value->refCount() == 1 && detail::spareIntegerCount < detail::maxSpareIntegers &&
            value->isPlainInteger())
            detail::spareIntegers[detail::spareIntegerCount++] = value;
        else
            value->release();
    }
    if (entries_ != ownInline_)
        delete[] entries_;
    if (found_ != foundInline_)
        delete[] found_;
}

void CallFrame::grow(Entry*& entries, uint32_t count, uint32_t& capacity, Entry* inlineEntries) {
    Entry* larger = new Entry[2 * capacity];
    std::copy(entries, entries + count, larger);
    // The first array is a member of the frame, so only a heap one is deleted: 4 entries inline,
    // then 8, then 16.
    if (entries != inlineEntries)
        delete[] entries;
    entries = larger;
    capacity *= 2;
}

void CallFrame::bind(NameId name, Ref<Value> value) {
    for (uint32_t index = 0; index < count_; ++index)
        if (entries_[index].name == name) {
            if (entries_[index].value)
                entries_[index].value->release();
            entries_[index].value = value.leak();
            return;
        }
    appendOwn(name, value.leak());
}

void CallFrame::bindInteger(NameId name, int64_t number) {
    for (uint32_t index = 0; index < count_; ++index)
        if (entries_[index].name == name) {
            if (entries_[index].value)
                entries_[index].value->release();
            // A null value marks the entry as a number; a pointer left here would hide the new
            // one.
            entries_[index].value = nullptr;
            entries_[index].number = number;
            return;
        }
    if (count_ == capacity_)
        grow(entries_, count_, capacity_, ownInline_);
    entries_[count_++] = {name, nullptr, number};
}

Value* CallFrame::box(Entry& entry) {
    entry.value = integerArgument(entry.number).leak();
    return entry.value;
}

void CallFrame::appendOwn(NameId name, Value* held) {
    if (count_ == capacity_)
        grow(entries_, count_, capacity_, ownInline_);
    entries_[count_++] = {name, held, 0};
}

Ref<Value> CallFrame::findOrCreate(NameId name) {
    if (Value* found = find(name))
        return Ref<Value>(found);
    Ref<Value> fresh = Value::create();
    // The copy's reference goes to the entry, while fresh keeps its own for the Scope and the
    // return.
    appendOwn(name, Ref<Value>(fresh).leak());
    if (scope_)
        scope_->addNew(name, fresh);
    return fresh;
}

void CallFrame::dropOwnFrom(uint32_t count) {
    if (count >= count_)
        return;
    // The count drops inside the condition, so entries without a Value go too: from 5 to 2 removes
    // indexes 4, 3 and 2.
    while (count_ > count)
        if (Value* value = entries_[--count_].value)
            value->release();
    // Made with those names: made again when needed.
    scope_.reset();
}

Value* CallFrame::fromCaller(NameId name) const {
    if (callerScope_)
        return callerScope_->find(name);
    if (callerRun_)
        return callerRun_->find(name);
    for (uint32_t index = 0; index < foundCount_; ++index)
        if (found_[index].name == name)
            return found_[index].value;
    // Only a name that is no builtin's gets here: the caller frame would
    // find it no builtin either.
    Value* value = callerFrame_->findPastBuiltins(name);
    if (foundCount_ == foundCapacity_)
        grow(found_, foundCount_, foundCapacity_, foundInline_);
    // An unbound name is stored as well, so asking again does not climb the callers.
    found_[foundCount_++] = {name, value, 0};
    return value;
}

const Scope& CallFrame::scope() const {
    if (!scope_) {
        // As a call builds it: the caller's view, compacted so that this
        // scope's own entries stay few, the arguments over it, and the
        // builtins put in as every run puts them.
        const Scope& caller = callerScope_ ? *callerScope_
                              : callerRun_ ? callerRun_->lookupView()
                                           : callerFrame_->scope();
        caller.compact();
        Scope built = caller;
        for (uint32_t index = 0; index < count_; ++index) {
            Entry& entry = entries_[index];
            // box stores the Value in the entry, so the frame and the Scope share one.
            built.set(entry.name, Ref<Value>(entry.value ? entry.value : box(entry)));
        }
        // Set last, so a builtin wins over a caller's name spelled the same.
        built.installBuiltins();
        scope_ = std::move(built);
    }
    return *scope_;
}

} // namespace brix::interp
