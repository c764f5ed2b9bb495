#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "value/gc.h"
#include "value/names.h"
#include "value/pool.h"
#include "value/ref.h"
#include "value/scope.h"

namespace brix::value {

class Value;

// The storage of a non-empty `attrs`: a Scope of its own on the heap, shared
// by the copies of a Value until one of them changes it.
class AttributeTable final : public GcNode {
public:
    AttributeTable() : GcNode(Tracking::Heap) {}
    explicit AttributeTable(Scope entries) : GcNode(Tracking::Heap), scope(std::move(entries)) {}
    static void* operator new(size_t) { return NodePool<sizeof(AttributeTable), alignof(AttributeTable)>::allocate(); }
    static void operator delete(void* block) {
        NodePool<sizeof(AttributeTable), alignof(AttributeTable)>::release(block);
    }

    Scope scope;
    // Set when the methods among these attributes were bound to the object
    // that holds them: dropping the last other holder may leave that object
    // and these attributes holding only each other.
    bool holdsOwnMethods = false;

    void traverse(GcVisitor visit, void* context) override;
    void dropReferences() override { scope = Scope(); }
    void releaseIfOnlyOwnerHolds() override;
};

// The `attrs` of a Value: a Scope with value semantics, as every holder of a
// Value expects, kept out of line behind one pointer. Only objects have
// attributes, so every other Value is smaller and cheaper to copy, move and
// destroy. Copies share one table; a change through a shared copy copies
// the table first (which copies only the Scope's pointers).
class Attributes {
public:
    Attributes() = default;
    Attributes(const Attributes&) = default;
    Attributes(Attributes&&) noexcept = default;
    Attributes& operator=(const Attributes& other) {
        noteLettingGo();
        table_ = other.table_;
        return *this;
    }
    Attributes& operator=(Attributes&& other) noexcept {
        if (this != &other) {
            noteLettingGo();
            table_ = std::move(other.table_);
        }
        return *this;
    }
    ~Attributes() { noteLettingGo(); }
    Attributes& operator=(Scope entries) {
        noteLettingGo();
        if (entries.empty())
            table_ = Ref<AttributeTable>();
        else
            table_ = new AttributeTable(std::move(entries));
        return *this;
    }

    // The attributes as a Scope, for reading.
    const Scope& scope() const { return table_ ? table_->scope : none(); }
    operator const Scope&() const { return scope(); }

    Value* find(NameId name) const { return table_ ? table_->scope.find(name) : nullptr; }
    // find with a hint of where the name was last found (see Scope::findNear).
    Value* findNear(NameId name, uint32_t& hint) const { return table_ ? table_->scope.findNear(name, hint) : nullptr; }
    bool contains(NameId name) const { return find(name) != nullptr; }
    bool empty() const { return !table_ || table_->scope.empty(); }
    size_t size() const { return table_ ? table_->scope.size() : 0; }
    template <class F> void forEach(F&& visit) const {
        if (table_)
            table_->scope.forEach(std::forward<F>(visit));
    }
    std::vector<std::pair<NameId, Value*>> entriesInNameOrder() const { return scope().entriesInNameOrder(); }
    // True when both are the same attributes by construction (cheap, may
    // say false for equal ones).
    bool sameStorageAs(const Attributes& other) const {
        if (table_ == other.table_)
            return true;
        return table_ && other.table_ && table_->scope.sameStorageAs(other.table_->scope);
    }

    // Binds the name to the Value in these attributes only.
    void set(NameId name, Ref<Value> value) { mutate().set(name, std::move(value)); }
    void clear() {
        noteLettingGo();
        table_ = Ref<AttributeTable>();
    }

    // The storage node, for the cycle collector (null when empty).
    AttributeTable* table() const { return table_.get(); }
    // Notes that the methods among these attributes are bound to the object
    // whose attributes these are.
    void noteOwnMethods() {
        if (table_)
            table_->holdsOwnMethods = true;
    }

private:
    // OPTIMIZATION: an object's methods hold the object, and the object
    // holds them through its attributes. When the last holder of those
    // attributes but the object lets go, the collector is told: if nothing
    // else holds the object or its methods by then, the group is freed on
    // its own, without a collection. Called before this holder lets go of
    // its table; a suspect is held by the collector, so nothing is freed
    // here.
    void noteLettingGo() const {
        if (table_ && table_->holdsOwnMethods && table_->refCount() == 2) [[unlikely]]
            CycleCollector::suspect(table_.get());
    }

    Scope& mutate() {
        if (!table_)
            table_ = new AttributeTable();
        else if (table_->refCount() > 1)
            table_ = new AttributeTable(table_->scope);
        return table_->scope;
    }
    static const Scope& none();

    Ref<AttributeTable> table_;
};

} // namespace brix::value
