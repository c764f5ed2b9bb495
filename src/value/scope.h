#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <memory>
#include <vector>

#include "value/gc.h"
#include "value/names.h"
#include "value/pool.h"
#include "value/ref.h"

namespace brix::value {

class Value;

namespace globalbuiltins {
const std::vector<NameId>& names();
} // namespace globalbuiltins

struct ScopeEntry {
    NameId name;
    Ref<Value> value;
};

using ScopeEntries = std::vector<ScopeEntry, SmallArrayAllocator<ScopeEntry>>;

// The shared storage of a Scope: entries sorted by name id (a base) or in
// insertion order (an overlay, which stays small).
class ScopeBuffer final : public GcNode {
public:
    ScopeBuffer();
    ~ScopeBuffer() override;
    static void* operator new(size_t);
    static void operator delete(void* block);
    ScopeEntries entries;
    // A base's names, one bit each (the name modulo 64): a name whose bit is
    // clear is not there, without a search.
    uint64_t nameMask = 0;
    // A base of up to `maxIndexed` entries is also indexed by name: open
    // addressing over a power-of-two table of entry positions plus one (0:
    // free), probed from the name's low bits. Names are handed out in
    // order, so the names of one scope mostly land in slots of their own.
    static constexpr size_t maxIndexed = 127;
    std::unique_ptr<uint8_t[]> slots;
    uint32_t slotMask = 0;
    void buildIndex();
    void traverse(GcVisitor visit, void* context) override;
    void dropReferences() override;
};

inline void* ScopeBuffer::operator new(size_t) {
    return NodePool<sizeof(ScopeBuffer), alignof(ScopeBuffer)>::allocate();
}
inline void ScopeBuffer::operator delete(void* block) {
    NodePool<sizeof(ScopeBuffer), alignof(ScopeBuffer)>::release(block);
}

// Scope maps names to shared Values: variable scopes, builtin arguments,
// object attributes and GlobalBuiltins are all Scopes.
//
// A Scope has value semantics and copies in constant time: its entries live
// in a shared base (sorted) and a small shared overlay whose entries shadow
// the base; a change through a shared copy copies only the small overlay,
// and the overlay is folded into a new base when it grows.
//
// A Scope may include the GlobalBuiltins implicitly: then every builtin name
// it holds no entry of its own for is bound to the builtin's Value, exactly as
// if the entry were there. Every run puts the builtins into its working scope
// this way without copying them.
namespace detail {
// The last version handed to a Scope (see Scope::version).
inline uint64_t lastScopeVersion = 0;
inline uint64_t freshScopeVersion() { return ++lastScopeVersion; }
} // namespace detail

class Scope {
public:
    Scope() = default;
    // A copy or a move is a Scope of its own: it gets a version of its own.
    Scope(const Scope& other)
        : base_(other.base_), overlay_(other.overlay_), explicitCount_(other.explicitCount_),
          explicitBuiltinNames_(other.explicitBuiltinNames_), includesBuiltins_(other.includesBuiltins_) {}
    Scope(Scope&& other) noexcept
        : base_(std::move(other.base_)), overlay_(std::move(other.overlay_)), explicitCount_(other.explicitCount_),
          explicitBuiltinNames_(other.explicitBuiltinNames_), includesBuiltins_(other.includesBuiltins_) {
        other.explicitCount_ = 0;
        other.explicitBuiltinNames_ = 0;
        other.includesBuiltins_ = false;
        other.touch();
    }
    Scope& operator=(const Scope& other) {
        if (this != &other) {
            base_ = other.base_;
            overlay_ = other.overlay_;
            explicitCount_ = other.explicitCount_;
            explicitBuiltinNames_ = other.explicitBuiltinNames_;
            includesBuiltins_ = other.includesBuiltins_;
            touch();
        }
        return *this;
    }
    Scope& operator=(Scope&& other) noexcept {
        if (this != &other) {
            base_ = std::move(other.base_);
            overlay_ = std::move(other.overlay_);
            explicitCount_ = std::exchange(other.explicitCount_, 0);
            explicitBuiltinNames_ = std::exchange(other.explicitBuiltinNames_, 0);
            includesBuiltins_ = std::exchange(other.includesBuiltins_, false);
            touch();
            other.touch();
        }
        return *this;
    }

    // A number that no other Scope ever has, and that changes whenever a
    // name may come to be found in another entry (or in none), or an entry
    // may move: while it stays the same, findSlot gives the same entry for
    // a name. The Value in that entry may be replaced.
    uint64_t version() const { return version_; }

    // A Scope that holds the GlobalBuiltins and nothing else.
    static Scope withBuiltins();

    // The Value bound to the name, or null.
    Value* find(NameId name) const;
    // The entry that holds it (or the builtin's), or null. It stays the
    // name's entry, and in place, while the Scope keeps its version.
    const Ref<Value>* findSlot(NameId name) const;
    // find, trying first the entry at `hint` in the sorted base, where the
    // name was found last time; on a search, `hint` becomes where it is.
    Value* findNear(NameId name, uint32_t& hint) const;
    bool contains(NameId name) const { return find(name) != nullptr; }
    // Binds the name to the Value, adding the entry or replacing it.
    void set(NameId name, Ref<Value> value);
    // Binds a name this Scope holds no entry of its own for (the caller has
    // just looked): set without the search.
    void addNew(NameId name, Ref<Value> value);
    // A Scope of exactly these entries, whose names are distinct: what
    // adding them one by one to an empty Scope gives, built at once.
    static Scope ofDistinct(ScopeEntries entries);
    // Removes every entry, the implicit builtins included.
    void clear() { *this = Scope(); }

    // The number of names bound, implicit builtins included.
    size_t size() const;
    bool empty() const { return explicitCount_ == 0 && (!includesBuiltins_ || globalbuiltins::names().empty()); }
    bool includesBuiltins() const { return includesBuiltins_; }
    // Whether some builtin's name has an entry of its own here.
    bool hasOwnBuiltinEntries() const { return explicitBuiltinNames_ != 0; }

    // Every entry, implicit builtins included, in the byte-wise order of the
    // names: the order in which BRIX sees a Scope.
    std::vector<std::pair<NameId, Value*>> entriesInNameOrder() const;
    // Every entry in an order that is fixed but not meaningful; cheaper.
    template <class F> void forEach(F&& visit) const;
    // The same without the implicit builtins.
    template <class F> void forEachExplicit(F&& visit) const;

    // This Scope with every GlobalBuiltins entry put in, replacing entries of
    // the same names: the working scope a run starts from.
    Scope withBuiltinsInstalled() const {
        if (explicitBuiltinNames_ == 0) {
            Scope result = *this;
            result.includesBuiltins_ = true;
            result.touch();
            return result;
        }
        return withBuiltinsReplacingOwnEntries();
    }
    // The same in place.
    void installBuiltins() {
        if (explicitBuiltinNames_ == 0) {
            if (!includesBuiltins_) {
                includesBuiltins_ = true;
                touch();
            }
        } else {
            *this = withBuiltinsReplacingOwnEntries();
        }
    }
    // Folds a larger overlay into the base. Copies taken afterwards share
    // the base and start overlays of their own that stay small: a call's
    // scope, a copy of its caller's lookup view with the arguments added,
    // then costs little however many names the caller sees.
    void compact() const {
        if (overlay_ && overlay_->entries.size() > 2)
            fold();
    }
    // The Scope of every name of `under` and `over`; where both bind a name,
    // the Value of `over` is taken.
    static Scope layered(const Scope& under, const Scope& over);

    // True when both are the same Scope by construction (cheap, may say false
    // for equal scopes).
    bool sameStorageAs(const Scope& other) const {
        return sharesEntriesWith(other) && includesBuiltins_ == other.includesBuiltins_;
    }
    // True when both hold their own entries in the same storage, so that
    // they bind the same names to the same Values apart from the implicit
    // builtins (cheap, may say false for equal entries).
    bool sharesEntriesWith(const Scope& other) const { return base_ == other.base_ && overlay_ == other.overlay_; }

    // The storage nodes, for the cycle collector.
    ScopeBuffer* baseBuffer() const { return base_.get(); }
    ScopeBuffer* overlayBuffer() const { return overlay_.get(); }

private:
    // withBuiltinsInstalled when some builtin name has an entry of its own.
    Scope withBuiltinsReplacingOwnEntries() const;
    Value* findExplicit(NameId name) const;
    const Ref<Value>* findExplicitSlot(NameId name) const;
    bool inOverlay(NameId name) const;
    void fold() const;
    // Puts an entry at the end of the overlay, which shadows the base.
    void append(NameId name, Ref<Value> value);

    // Mutable: compact() changes how the entries are kept, never which.
    mutable Ref<ScopeBuffer> base_;
    mutable Ref<ScopeBuffer> overlay_;
    uint32_t explicitCount_ = 0;        // distinct names with an entry of their own
    uint32_t explicitBuiltinNames_ = 0; // of those, how many are builtin names
    bool includesBuiltins_ = false;
    // Mutable: compact() moves the entries.
    mutable uint64_t version_ = detail::freshScopeVersion();
    // The entries may move or names come and go: a new version.
    void touch() const { version_ = detail::freshScopeVersion(); }
};

// GlobalBuiltins: the process-wide table of builtins and colour constants,
// filled once at start-up.
namespace globalbuiltins {
void add(NameId name, Ref<Value> value);
// The builtin's Value, or null when the name is not a builtin's.
inline Value* find(NameId name);
inline const Ref<Value>* slot(NameId name);
inline bool isBuiltinName(NameId name) { return find(name) != nullptr; }
const std::vector<NameId>& names();

namespace detail {
// Indexed by NameId; asked for on every lookup, so it is a plain pointer
// (made by the first `add`, never destroyed) rather than a function-local static.
inline std::vector<Ref<Value>>* byName = nullptr;
} // namespace detail

inline Value* find(NameId name) {
    const std::vector<Ref<Value>>* table = detail::byName;
    return table && name < table->size() ? (*table)[name].get() : nullptr;
}
// The holder of the builtin's Value, or null; it stays where it is.
inline const Ref<Value>* slot(NameId name) {
    const std::vector<Ref<Value>>* table = detail::byName;
    return table && name < table->size() && (*table)[name] ? &(*table)[name] : nullptr;
}
} // namespace globalbuiltins

// The Value a sorted base binds to the name, or null.
inline uint64_t nameBit(NameId name) { return uint64_t{1} << (name & 63); }

// The entry of a sorted base for the name (its Value's holder), or null.
[[gnu::always_inline]] inline const Ref<Value>* slotInBase(const ScopeBuffer* base, NameId name) {
    if (!base || !(base->nameMask & nameBit(name)))
        return nullptr;
    const auto& entries = base->entries;
    if (const uint8_t* slots = base->slots.get()) {
        const uint32_t mask = base->slotMask;
        for (uint32_t at = name & mask; slots[at] != 0; at = (at + 1) & mask) {
            const ScopeEntry& entry = entries[slots[at] - 1];
            if (entry.name == name)
                return &entry.value;
        }
        return nullptr;
    }
    auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                  [](const ScopeEntry& entry, NameId n) { return entry.name < n; });
    return found != entries.end() && found->name == name ? &found->value : nullptr;
}

[[gnu::always_inline]] inline Value* findInBase(const ScopeBuffer* base, NameId name) {
    const Ref<Value>* slot = slotInBase(base, name);
    return slot ? slot->get() : nullptr;
}

inline bool Scope::inOverlay(NameId name) const {
    if (overlay_)
        for (const auto& entry : overlay_->entries)
            if (entry.name == name)
                return true;
    return false;
}

[[gnu::always_inline]] inline const Ref<Value>* Scope::findExplicitSlot(NameId name) const {
    if (overlay_)
        for (const auto& entry : overlay_->entries)
            if (entry.name == name)
                return &entry.value;
    return slotInBase(base_.get(), name);
}

[[gnu::always_inline]] inline Value* Scope::findExplicit(NameId name) const {
    const Ref<Value>* slot = findExplicitSlot(name);
    return slot ? slot->get() : nullptr;
}

[[gnu::always_inline]] inline const Ref<Value>* Scope::findSlot(NameId name) const {
    if (const Ref<Value>* slot = findExplicitSlot(name); slot && *slot)
        return slot;
    return includesBuiltins_ ? globalbuiltins::slot(name) : nullptr;
}

[[gnu::always_inline]] inline Value* Scope::find(NameId name) const {
    const Ref<Value>* slot = findSlot(name);
    return slot ? slot->get() : nullptr;
}

inline Value* Scope::findNear(NameId name, uint32_t& hint) const {
    // OPTIMIZATION: objects of one class have their attributes at the same
    // places, so a place in the program that reads one attribute of many
    // such objects finds it without a search.
    if (overlay_ || !base_ || base_->slots)
        return find(name);
    const auto& entries = base_->entries;
    if (hint < entries.size() && entries[hint].name == name)
        return entries[hint].value.get() ? entries[hint].value.get() : find(name);
    auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                  [](const ScopeEntry& entry, NameId n) { return entry.name < n; });
    if (found == entries.end() || found->name != name || !found->value)
        return find(name);
    hint = static_cast<uint32_t>(found - entries.begin());
    return found->value.get();
}

template <class F> void Scope::forEachExplicit(F&& visit) const {
    if (overlay_)
        for (const auto& entry : overlay_->entries)
            visit(entry.name, entry.value.get());
    if (base_)
        for (const auto& entry : base_->entries)
            if (!inOverlay(entry.name))
                visit(entry.name, entry.value.get());
}

template <class F> void Scope::forEach(F&& visit) const {
    forEachExplicit(visit);
    if (includesBuiltins_)
        for (NameId name : globalbuiltins::names())
            if (!findExplicit(name))
                visit(name, globalbuiltins::find(name));
}

} // namespace brix::value
