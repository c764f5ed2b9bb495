#include "value/value.h"

namespace brix::value {

void ListBuffer::traverse(GcVisitor visit, void* context) {
    for (const ListSlot& element : elements)
        if (Value* value = element.held())
            visit(value, context);
}

void ListBuffer::tidy() {
    if (!mayTidy)
        return;
    mayTidy = false;
    for (ListSlot& element : elements) {
        element.unboxIfUnshared();
        // Still held elsewhere: worth another look after the next collection.
        if (const Value* value = element.held(); value && value->isPlainInteger())
            mayTidy = true;
    }
}

void ListBuffer::dropReferences() {
    std::vector<ListSlot> dropped;
    dropped.swap(elements);
}

Value* ListSlot::box() {
    if (isInteger())
        *this = ListSlot(Value::createCopy(Value::integer(integerValue())));
    return held();
}

void ListSlot::unboxIfUnshared() {
    Value* value = held();
    if (value && value->refCount() == 1 && !value->pendingTrim && value->isPlainInteger() &&
        value->intValue >= smallest && value->intValue <= largest)
        *this = integer(value->intValue);
}

const std::vector<ListSlot>& ItemList::none() {
    static const std::vector<ListSlot> instance;
    return instance;
}

std::vector<ListSlot>& ItemList::mutate() {
    if (!buffer_) {
        buffer_ = new ListBuffer();
    } else if (buffer_->refCount() > 1) {
        // The two lists part, but their elements stay the same Values: every
        // element gets its Value before the copy, so both hold that one.
        for (ListSlot& element : buffer_->elements)
            if (element.isInteger()) {
                element.box();
                buffer_->mayTidy = true;
            }
        Ref<ListBuffer> copy = new ListBuffer();
        copy->elements = buffer_->elements;
        copy->mayTidy = buffer_->mayTidy;
        buffer_ = copy;
    }
    return buffer_->elements;
}

RareFields::RareFields(Tracking tracking) : GcNode(tracking) {}

RareFields::RareFields(const RareFields& other)
    : GcNode(Tracking::Heap), owner(other.owner), byteData(other.byteData), argNames(other.argNames),
      native(other.native), primary(other.primary) {}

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

Value::Value(const Value& other) : GcNode(Tracking::None) { copyFields(other); }

Value::Value(Value&& other) noexcept : GcNode(Tracking::None) { moveFields(other); }

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // `other` may live inside something this assignment releases (an
        // element of this value's own list): copy first, then move in.
        Value copy(other);
        moveFields(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other)
        moveFields(other);
    return *this;
}

void Value::copyFields(const Value& other) {
    isMethod = other.isMethod;
    typeName = other.typeName;
    rare_ = other.rare_;
    text = other.text;
    intValue = other.intValue;
    floatValue = other.floatValue;
    items = other.items;
    attrs = other.attrs;
}

void Value::moveFields(Value& other) {
    isMethod = other.isMethod;
    typeName = other.typeName;
    rare_ = std::move(other.rare_);
    text = std::move(other.text);
    intValue = other.intValue;
    floatValue = other.floatValue;
    items = std::move(other.items);
    attrs = std::move(other.attrs);
}

Ref<Value> Value::create() { return Ref<Value>(new Value(Tracking::Heap)); }

Ref<Value> Value::createCopy(const Value& source) {
    Ref<Value> result = create();
    result->copyFields(source);
    return result;
}

Ref<Value> Value::createCopy(Value&& source) {
    Ref<Value> result = create();
    result->moveFields(source);
    return result;
}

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

Value Value::floating(long double number) {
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
    floatValue = 0.0L;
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
        floatValue = 0.0L;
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

void markMethods(const Scope& definitions, const Ref<Value>& owner) {
    // The methods that carry no other rare field share one record naming
    // their owner (copy-on-write, like every rare record).
    Ref<RareFields> shared;
    definitions.forEach([&](NameId, Value* value) {
        if (value->typeName == Tag::Func)
            value->makeMethodOf(owner, shared);
    });
}

} // namespace brix::value
