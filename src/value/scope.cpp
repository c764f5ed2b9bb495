#include "value/scope.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "value/value.h"

namespace brix::value {

namespace {

// An overlay longer than this is folded into a new base.
constexpr size_t overlayLimit = 16;
// Room an overlay starts with: most stay this small.
constexpr size_t overlayStart = 6;

// The builtin names in the order they were added. Never destroyed:
// Values may still be released while the process exits.
std::vector<NameId>& builtinNames() {
    static auto* names = new std::vector<NameId>();
    return *names;
}

} // namespace

ScopeBuffer::ScopeBuffer() : GcNode(Tracking::Heap) {}
ScopeBuffer::~ScopeBuffer() = default;

void ScopeBuffer::traverse(GcVisitor visit, void* context) {
    for (auto& entry : entries)
        if (entry.value)
            visit(entry.value.get(), context);
}

void ScopeBuffer::dropReferences() {
    ScopeEntries dropped;
    dropped.swap(entries);
    slots.reset();
    slotMask = 0;
    nameMask = 0;
}

void ScopeBuffer::buildIndex() {
    if (entries.empty() || entries.size() > maxIndexed)
        return;
    size_t size = 4;
    while (size < 2 * entries.size())
        size *= 2;
    slots = std::make_unique<uint8_t[]>(size); // zeroed: every slot free
    slotMask = static_cast<uint32_t>(size - 1);
    for (size_t index = 0; index < entries.size(); ++index) {
        uint32_t at = entries[index].name & slotMask;
        while (slots[at] != 0)
            at = (at + 1) & slotMask;
        slots[at] = static_cast<uint8_t>(index + 1);
    }
}

namespace globalbuiltins {

void add(NameId name, Ref<Value> value) {
    // A call frame finds its arguments before the builtins: no builtin may
    // take an argument's name.
    if (name <= names::arg4)
        throw std::logic_error("a builtin may not be named like an argument");
    if (!detail::byName)
        detail::byName = new std::vector<Ref<Value>>();
    auto& table = *detail::byName;
    if (table.size() <= name)
        table.resize(name + 1);
    if (!table[name])
        builtinNames().push_back(name);
    table[name] = std::move(value);
}

const std::vector<NameId>& names() { return builtinNames(); }

} // namespace globalbuiltins

Scope Scope::withBuiltins() {
    Scope scope;
    scope.includesBuiltins_ = true;
    scope.touch();
    return scope;
}

void Scope::set(NameId name, Ref<Value> value) {
    if (overlay_) {
        auto& entries = overlay_->entries;
        for (size_t index = 0; index < entries.size(); ++index)
            if (entries[index].name == name) {
                if (overlay_->refCount() > 1) {
                    Ref<ScopeBuffer> copy = new ScopeBuffer();
                    copy->entries.reserve(std::max(overlayStart, entries.size()));
                    copy->entries.assign(entries.begin(), entries.end());
                    overlay_ = copy;
                    touch();
                }
                // The entry stays where it is; only an entry that held no
                // Value or comes to hold none changes what finds it.
                Ref<Value>& held = overlay_->entries[index].value;
                if (!held || !value)
                    touch();
                held = std::move(value);
                return;
            }
    }
    // Not in the overlay (searched above): new unless the base binds it.
    if (findInBase(base_.get(), name))
        append(name, std::move(value));
    else
        addNew(name, std::move(value));
}

Scope Scope::ofDistinct(ScopeEntries entries) {
    Scope scope;
    if (entries.empty())
        return scope;
    scope.explicitCount_ = static_cast<uint32_t>(entries.size());
    for (const ScopeEntry& entry : entries)
        if (globalbuiltins::isBuiltinName(entry.name))
            ++scope.explicitBuiltinNames_;
    scope.overlay_ = new ScopeBuffer();
    scope.overlay_->entries = std::move(entries);
    if (scope.overlay_->entries.size() > overlayLimit)
        scope.fold();
    return scope;
}

void Scope::addNew(NameId name, Ref<Value> value) {
    assert(!findExplicit(name));
    ++explicitCount_;
    if (globalbuiltins::isBuiltinName(name))
        ++explicitBuiltinNames_;
    append(name, std::move(value));
}

void Scope::append(NameId name, Ref<Value> value) {
    // An overlay starts with room for a few entries (most never need more)
    // and a copy with room for one more than it copies.
    if (!overlay_) {
        overlay_ = new ScopeBuffer();
        overlay_->entries.reserve(overlayStart);
    } else if (overlay_->refCount() > 1) {
        Ref<ScopeBuffer> copy = new ScopeBuffer();
        copy->entries.reserve(std::max(overlayStart, overlay_->entries.size() + 1));
        copy->entries.assign(overlay_->entries.begin(), overlay_->entries.end());
        overlay_ = copy;
    }
    overlay_->entries.push_back({name, std::move(value)});
    touch();
    if (overlay_->entries.size() > overlayLimit)
        fold();
}

void Scope::fold() const {
    Ref<ScopeBuffer> merged = new ScopeBuffer();
    auto& out = merged->entries;
    ScopeEntries over = overlay_ ? overlay_->entries : ScopeEntries();
    std::sort(over.begin(), over.end(), [](const ScopeEntry& a, const ScopeEntry& b) { return a.name < b.name; });
    static const ScopeEntries none;
    const auto& under = base_ ? base_->entries : none;
    out.reserve(under.size() + over.size());
    size_t i = 0, j = 0;
    while (i < under.size() || j < over.size()) {
        if (j == over.size() || (i < under.size() && under[i].name < over[j].name))
            out.push_back(under[i++]);
        else if (i == under.size() || over[j].name < under[i].name)
            out.push_back(over[j++]);
        else {
            out.push_back(over[j++]);
            ++i;
        }
    }
    for (const auto& entry : out)
        merged->nameMask |= nameBit(entry.name);
    merged->buildIndex();
    base_ = merged;
    overlay_ = Ref<ScopeBuffer>();
    // Every entry moved.
    touch();
}

size_t Scope::size() const {
    size_t count = explicitCount_;
    if (includesBuiltins_)
        count += globalbuiltins::names().size() - explicitBuiltinNames_;
    return count;
}

std::vector<std::pair<NameId, Value*>> Scope::entriesInNameOrder() const {
    std::vector<std::pair<NameId, Value*>> result;
    result.reserve(size());
    forEach([&](NameId name, Value* value) { result.emplace_back(name, value); });
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return nameText(a.first) < nameText(b.first); });
    return result;
}

Scope Scope::withBuiltinsReplacingOwnEntries() const {
    // Rare: some builtin name was rebound; drop those entries so the builtins show.
    Scope result = Scope::withBuiltins();
    forEach([&](NameId name, Value* value) {
        if (!globalbuiltins::isBuiltinName(name))
            result.set(name, Ref<Value>(value));
    });
    return result;
}

Scope Scope::layered(const Scope& under, const Scope& over) {
    if (under.sharesEntriesWith(over) &&
        (under.includesBuiltins_ == over.includesBuiltins_ || over.explicitBuiltinNames_ == 0)) {
        // The same entries on both sides (a loop body's scopes start so): the
        // result is `over`, with the builtins if either side has them.
        Scope result = over;
        result.includesBuiltins_ = under.includesBuiltins_ || over.includesBuiltins_;
        result.touch();
        return result;
    }
    if (over.explicitCount_ <= under.explicitCount_) {
        // Start from `under` and put every entry of `over` in.
        Scope result = over.includesBuiltins_ ? under.withBuiltinsInstalled() : under;
        over.forEachExplicit([&](NameId name, Value* value) { result.set(name, Ref<Value>(value)); });
        return result;
    }
    // Start from `over` and add what only `under` binds.
    Scope result = over;
    under.forEachExplicit([&](NameId name, Value* value) {
        if (!over.find(name))
            result.set(name, Ref<Value>(value));
    });
    if (under.includesBuiltins_) {
        result.includesBuiltins_ = true;
        result.touch();
    }
    return result;
}

} // namespace brix::value
