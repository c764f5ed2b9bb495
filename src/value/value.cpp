#include "value/value.h"

#include <algorithm>

namespace brix::value {

void ListBuffer::traverse(GcVisitor visit, void* context) {
    if (reversedOf)
        visit(reversedOf.get(), context);
    if (!mayReference)
        return;
    bool references = false;
    for (const ListSlot& element : elements) {
        if (element.isInPlace())
            continue;
        // A cell may get its Value through another storage that shares it:
        // a storage holding cells is always walked.
        references = true;
        if (Value* value = element.held())
            visit(value, context);
    }
    mayReference = references;
    CycleCollector::noteWalked(elements.size());
}

void ListBuffer::tidy() {
    if (!mayTidy)
        return;
    bool pending = false;
    for (ListSlot& element : elements) {
        element.unboxIfUnshared();
        // Still held or shared elsewhere: worth another look later.
        if (element.inSharedCell())
            pending = true;
        else if (const Value* value = element.held(); value && value->isPlainInteger())
            pending = true;
    }
    mayTidy = pending;
    CycleCollector::noteWalked(elements.size());
}

void ListBuffer::dropReferences() {
    reversedOf = Ref<ListBuffer>();
    std::vector<ListSlot> dropped;
    dropped.swap(elements);
}

namespace {

// A heap Value holding `number`: `spare` itself when set.
Ref<Value> integerElement(Ref<Value>& spare, int64_t number) {
    if (!spare)
        return Value::createCopy(Value::integer(number));
    spare->intValue = number;
    return std::move(spare);
}

// Whether `value` can go back to being a bare integer: a plain integer that
// only `holders` references hold and that no trim is waiting for.
bool unboxable(const Value* value, uint32_t holders) {
    return value->refCount() == holders && !value->pendingTrim && value->isPlainInteger();
}

} // namespace

Value* ListSlot::box() {
    Ref<Value> none;
    return box(none);
}

Value* ListSlot::box(Ref<Value>& spare) {
    if (isInPlace()) {
        bits_ = reinterpret_cast<uintptr_t>(integerElement(spare, integerValue()).leak());
        return direct();
    }
    if (isCell() && !cell()->boxed) {
        // Every slot that shares the cell holds the new Value.
        ListCell* shared = cell();
        Value* value = integerElement(spare, shared->number).leak();
        for (uint32_t holder = 1; holder < shared->holders; ++holder)
            value->retain();
        shared->value = value;
        shared->boxed = true;
    }
    return held();
}

Ref<Value> ListSlot::unboxHeld() {
    if (!isCell()) {
        Value* value = direct();
        if (!unboxable(value, 1) || !fitsInPlace(value->intValue))
            return Ref<Value>();
        Ref<Value> kept(value);
        bits_ = (static_cast<uintptr_t>(value->intValue) << 1) | 1;
        value->release();
        return kept;
    }
    ListCell* shared = cell();
    Ref<Value> kept;
    if (shared->boxed) {
        Value* value = shared->value;
        if (!unboxable(value, shared->holders)) {
            // No other storage shares the cell any more: hold the Value directly.
            if (shared->holders == 1) {
                bits_ = reinterpret_cast<uintptr_t>(value);
                delete shared;
            }
            return Ref<Value>();
        }
        kept = Ref<Value>(value);
        shared->boxed = false;
        shared->number = value->intValue;
        for (uint32_t holder = 0; holder < shared->holders; ++holder)
            value->release();
    }
    if (shared->holders == 1 && fitsInPlace(shared->number)) {
        bits_ = (static_cast<uintptr_t>(shared->number) << 1) | 1;
        delete shared;
    }
    return kept;
}

void ListSlot::share() {
    if (!isInPlace())
        return;
    auto* shared = new ListCell();
    shared->number = integerValue();
    bits_ = reinterpret_cast<uintptr_t>(shared) | cellTag;
}

namespace {

// Before a list's storage is copied: the two lists part, but their elements
// stay the same Values. An integer kept in place moves into a cell both
// storages share, and whichever list makes its Value first makes it for both.
void shareElements(ListBuffer& source) {
    for (ListSlot& element : source.elements)
        element.share();
    source.touched();
}

} // namespace

const std::vector<ListSlot>& ItemList::none() {
    static const std::vector<ListSlot> instance;
    return instance;
}

void ListBuffer::settle() {
    Ref<ListBuffer> source = std::move(reversedOf);
    if (source->refCount() == 1) {
        // This was the last holder of the source: its elements move over.
        elements = std::move(source->elements);
        std::reverse(elements.begin(), elements.end());
    } else {
        // As when a shared storage is copied, but in reverse order at once.
        shareElements(*source);
        elements.assign(source->elements.rbegin(), source->elements.rend());
    }
    touched();
}

void ItemList::reverse() {
    if (!buffer_)
        return;
    if (buffer_->reversedOf) {
        // Reversed twice: the elements of the source, in its order.
        Ref<ListBuffer> source = buffer_->reversedOf;
        buffer_ = source;
        return;
    }
    if (buffer_->refCount() == 1) {
        std::reverse(buffer_->elements.begin(), buffer_->elements.end());
        return;
    }
    // A reversed copy of a shared storage is laid out only when something
    // needs its slots in order or changes it: reading it, taking elements
    // out and reversing it again all go through the source.
    Ref<ListBuffer> copy = new ListBuffer();
    copy->reversedOf = buffer_;
    buffer_ = copy;
}

std::vector<ListSlot>& ItemList::separate() {
    if (buffer_ && buffer_->reversedOf)
        buffer_->settle();
    if (!buffer_) {
        buffer_ = new ListBuffer();
    } else if (buffer_->refCount() > 1) {
        shareElements(*buffer_);
        Ref<ListBuffer> copy = new ListBuffer();
        copy->elements = buffer_->elements;
        copy->touched();
        buffer_ = copy;
    }
    return buffer_->elements;
}

std::vector<ListSlot>& ItemList::mutate() {
    std::vector<ListSlot>& elements = writable();
    // The caller may store anything.
    buffer_->mayReference = true;
    return elements;
}

RareFields::RareFields(Tracking tracking) : GcNode(tracking) {}

RareFields::RareFields(const RareFields& other)
    : GcNode(Tracking::Heap), owner(other.owner), byteData(other.byteData), argNames(other.argNames),
      native(other.native), nativeReads(other.nativeReads), unary(other.unary),
      primary(other.primary) {}

RareFields::~RareFields() = default;

void RareFields::traverse(GcVisitor visit, void* context) {
    if (owner)
        visit(owner.get(), context);
}

void RareFields::dropReferences() { owner = Ref<Value>(); }

const RareFields* const Value::noRareFields = new RareFields(GcNode::Tracking::None);

RareFields& Value::rare() {
    if (!rare_)
        rare_ = new RareFields();
    else if (rare_->refCount() > 1)
        rare_ = new RareFields(*rare_);
    return *rare_;
}

Value::Value(const Value& other) : Value(Tracking::None, other) {}

Value::Value(Tracking tracking, const Value& other)
    : GcNode(tracking), isMethod(other.isMethod), typeName(other.typeName), text(other.text),
      intValue(other.intValue), items(other.items), attrs(other.attrs), rare_(other.rare_),
      floatValue(other.floatValue) {}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // `other` may live inside something this assignment releases (an
        // element of this value's own list): copy first, then move in.
        Value copy(other);
        moveFields(copy);
    }
    return *this;
}

Ref<Value> Value::create() { return Ref<Value>(new Value(Tracking::Heap)); }

Ref<Value> Value::createCopy(const Value& source) { return Ref<Value>(new Value(Tracking::Heap, source)); }

Ref<Value> Value::createCopy(Value&& source) { return Ref<Value>(new Value(Tracking::Heap, std::move(source))); }

Value Value::string(std::string content) {
    Value result;
    result.typeName = Tag::String;
    result.text = Text(std::move(content));
    return result;
}

Value Value::string(Text content) {
    Value result;
    result.typeName = Tag::String;
    result.text = std::move(content);
    return result;
}

Value Value::floating(Float number) {
    Value result;
    result.typeName = Tag::Float;
    result.floatValue = number;
    return result;
}

Value Value::list() {
    Value result;
    result.typeName = Tag::List;
    return result;
}

Value Value::function(Text source) {
    Value result;
    result.typeName = Tag::Func;
    result.text = std::move(source);
    return result;
}

Value Value::bytes(std::string data) {
    Value result;
    result.typeName = Tag::Bytes;
    if (!data.empty())
        result.rare().byteData.mutate() = std::move(data);
    return result;
}

void Value::reset() {
    typeName = Tag::Empty;
    text.clear();
    intValue = 0;
    floatValue = Float(0);
    items.clear();
    attrs.clear();
    isMethod = false;
    if (rare_) {
        Ref<ClassCache> keep = rare_->primary;
        rare_ = Ref<RareFields>();
        if (keep)
            rare().primary = std::move(keep);
    }
}

void Value::trim() {
    if (typeName != Tag::Bytes && rare_ && !rare_->byteData.isEmptyBox())
        rare().byteData.clear();
    if (typeName != Tag::String && typeName != Tag::Func)
        text.clear();
    if (typeName != Tag::Integer)
        intValue = 0;
    if (typeName != Tag::Float)
        floatValue = Float(0);
    if (typeName != Tag::List)
        items.clear();
    // The attribute Values a stale `attrs` points to may be the attributes of a
    // live object (a string converted from it): only the map is dropped.
    if (typeName != Tag::Scaffold)
        attrs.clear();
}

void Value::traverse(GcVisitor visit, void* context) {
    if (rare_)
        visit(rare_.get(), context);
    if (items.buffer())
        visit(items.buffer(), context);
    if (attrs.table())
        visit(attrs.table(), context);
}

void AttributeTable::traverse(GcVisitor visit, void* context) {
    if (scope.baseBuffer())
        visit(scope.baseBuffer(), context);
    if (scope.overlayBuffer())
        visit(scope.overlayBuffer(), context);
}

const Scope& Attributes::none() {
    static const Scope* instance = new Scope();
    return *instance;
}

void Value::dropReferences() {
    rare_ = Ref<RareFields>();
    items.clear();
    attrs.clear();
}

void Value::makeMethodOf(const Ref<Value>& owner, Ref<RareFields>& shared) {
    isMethod = true;
    if (rare_) {
        rare().owner = owner;
        return;
    }
    if (!shared) {
        shared = new RareFields();
        shared->owner = owner;
    }
    rare_ = shared;
}

bool markMethods(const Scope& definitions, const Ref<Value>& owner) {
    // The methods that carry no other rare field share one record naming
    // their owner (copy-on-write, like every rare record).
    Ref<RareFields> shared;
    bool any = false;
    definitions.forEach([&](NameId, Value* value) {
        if (value->typeName == Tag::Func) {
            value->makeMethodOf(owner, shared);
            any = true;
        }
    });
    return any;
}

void bindOwnMethods(const Ref<Value>& owner) {
    if (markMethods(owner->attrs.scope(), owner))
        owner->attrs.noteOwnMethods();
}

namespace {

// Counts, in the entries of one buffer, the Values that share `record`, the
// rare record of the methods bound to `owner`. False when some entry rules
// out that the group is held by itself alone: a holder of `record` held
// elsewhere too, or another record naming `owner`.
bool countMethodHolders(const ScopeBuffer* buffer, const RareFields*& record, Value*& owner,
                        const AttributeTable* table, uint32_t& holders) {
    if (!buffer)
        return true;
    if (buffer->refCount() != 1)
        return false;
    for (const ScopeEntry& entry : buffer->entries) {
        const Value* value = entry.value.get();
        const RareFields* rare = value ? value->rareRecord() : nullptr;
        if (!rare || !rare->owner)
            continue;
        if (!record) {
            if (rare->owner->attrs.table() != table)
                continue;
            record = rare;
            owner = rare->owner.get();
        }
        if (rare == record) {
            if (value->refCount() != 1)
                return false;
            ++holders;
        } else if (rare->owner.get() == owner) {
            return false;
        }
    }
    return true;
}

} // namespace

void AttributeTable::releaseIfOnlyOwnerHolds() {
    // Held by the collector and by one more: that must be the owner of the
    // methods in here, held by nothing but their shared record, which only
    // these methods hold, which only this table holds.
    if (refCount() != 2)
        return;
    const RareFields* record = nullptr;
    Value* owner = nullptr;
    uint32_t holders = 0;
    if (!countMethodHolders(scope.baseBuffer(), record, owner, this, holders) ||
        !countMethodHolders(scope.overlayBuffer(), record, owner, this, holders) || !owner)
        return;
    if (owner->refCount() != 1 || record->refCount() != holders)
        return;
    // Nothing outside the group holds any of it: the owner lets go of this
    // table, and the collector's release frees the rest.
    holdsOwnMethods = false;
    owner->attrs.clear();
}

} // namespace brix::value
