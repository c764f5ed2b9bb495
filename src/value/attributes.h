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

    void traverse(GcVisitor visit, void* context) override;
    void dropReferences() override { scope = Scope(); }
};

// The `attrs` of a Value: a Scope with value semantics, as every holder of a
// Value expects, kept out of line behind one pointer. Only objects have
// attributes, so every other Value is smaller and cheaper to copy, move and
// destroy. Copies share one table; a change through a shared copy copies
// the table first (which copies only the Scope's pointers).
class Attributes {
public:
    Attributes() = default;
    Attributes& operator=(Scope entries) {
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
    void clear() { table_ = Ref<AttributeTable>(); }

    // The storage node, for the cycle collector (null when empty).
    AttributeTable* table() const { return table_.get(); }

private:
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
