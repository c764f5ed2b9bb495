#include "value/value.h"

namespace brix::value {

void ListBuffer::traverse(GcVisitor visit, void* context) {
    for (auto& element : elements)
        if (element)
            visit(element.get(), context);
}

void ListBuffer::dropReferences() {
    std::vector<Ref<Value>> dropped;
    dropped.swap(elements);
}

const std::vector<Ref<Value>>& ItemList::none() {
    static const std::vector<Ref<Value>> instance;
    return instance;
}

std::vector<Ref<Value>>& ItemList::mutate() {
    if (!buffer_) {
        buffer_ = new ListBuffer();
    } else if (buffer_->refCount() > 1) {
        Ref<ListBuffer> copy = new ListBuffer();
        copy->elements = buffer_->elements;
        buffer_ = copy;
    }
    return buffer_->elements;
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
    owner = other.owner;
    byteData = other.byteData;
    text = other.text;
    argNames = other.argNames;
    intValue = other.intValue;
    floatValue = other.floatValue;
    items = other.items;
    attrs = other.attrs;
    native = other.native;
    primary = other.primary;
}

void Value::moveFields(Value& other) {
    isMethod = other.isMethod;
    typeName = other.typeName;
    owner = std::move(other.owner);
    byteData = std::move(other.byteData);
    text = std::move(other.text);
    argNames = std::move(other.argNames);
    intValue = other.intValue;
    floatValue = other.floatValue;
    items = std::move(other.items);
    attrs = std::move(other.attrs);
    native = other.native;
    primary = std::move(other.primary);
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
        result.byteData.mutate() = std::move(data);
    return result;
}

void Value::reset() {
    typeName = Tag::Empty;
    text.clear();
    intValue = 0;
    floatValue = 0.0L;
    items.clear();
    attrs.clear();
    byteData.clear();
    argNames.clear();
    isMethod = false;
    owner = Ref<Value>();
    native = nullptr;
}

void Value::trim() {
    if (typeName != Tag::Bytes)
        byteData.clear();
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

bool Value::hasObservableStalePayload() const {
    return (typeName != Tag::String && typeName != Tag::Func && !text.empty()) ||
           (typeName != Tag::List && !items.empty()) || (typeName != Tag::Scaffold && attrs.size() != 0);
}

void Value::traverse(GcVisitor visit, void* context) {
    if (owner)
        visit(owner.get(), context);
    if (items.buffer())
        visit(items.buffer(), context);
    if (attrs.baseBuffer())
        visit(attrs.baseBuffer(), context);
    if (attrs.overlayBuffer())
        visit(attrs.overlayBuffer(), context);
}

void Value::dropReferences() {
    owner = Ref<Value>();
    items.clear();
    attrs.clear();
}

void markMethods(const Scope& definitions, const Ref<Value>& owner) {
    definitions.forEach([&](NameId, Value* value) {
        if (value->typeName == Tag::Func) {
            value->isMethod = true;
            value->owner = owner;
        }
    });
}

} // namespace brix::value
