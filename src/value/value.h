#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "split/statements.h"
#include "value/attributes.h"
#include "value/cow.h"
#include "value/float_type.h"
#include "value/gc.h"
#include "value/pool.h"
#include "value/ref.h"
#include "value/scope.h"
#include "value/tags.h"
#include "value/text.h"

namespace brix::value {

class Value;

// A native builtin: takes its own copy of the argument scope, returns a Value.
using BuiltinFn = Value (*)(Scope arguments);
// The same builtin given its one argument itself, for a call that gives
// exactly one: it must return what the builtin returns for that argument.
using UnaryBuiltinFn = Value (*)(const Value& argument);

class ListCell;

// One element of a list. Usually a shared heap Value; a plain integer is
// kept in place instead (8 bytes rather than a whole Value) until something
// needs the element Value itself, which is then made once and kept. Nothing
// can tell the two apart: an element that is never taken out has no identity
// to observe. When the storage of a list is copied, an integer kept in place
// moves into a ListCell that both copies share, so that they still give out
// one and the same element Value.
class ListSlot {
public:
    ListSlot() = default;
    // Holds `value` itself (shared with whoever else holds it).
    ListSlot(Ref<Value> value) : bits_(reinterpret_cast<uintptr_t>(value.leak())) {}
    ListSlot(const ListSlot& other);
    ListSlot(ListSlot&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    ListSlot& operator=(const ListSlot& other);
    ListSlot& operator=(ListSlot&& other) noexcept;
    ~ListSlot();

    // A new element Value that is a copy of `value`.
    static ListSlot copyOf(Value&& value);
    // A new element Value holding a plain integer.
    static ListSlot integer(int64_t number);

    // Whether the element is a plain integer with no Value made for it.
    bool isInteger() const;
    // That integer (only when isInteger()).
    int64_t integerValue() const;
    // The element Value when one is made (null for none).
    Value* held() const;
    // The element Value itself, made now if the element is kept as an
    // integer; `spare`, when set, is a plain integer Value nothing else holds
    // and is used instead of making one.
    Value* box();
    Value* box(Ref<Value>& spare);
    // Keeps the element as an integer again when it is a plain integer Value
    // that nothing but the lists holding this element hold. Gives that Value
    // back when it was this slot's alone, to be used as a `spare`.
    Ref<Value> unboxIfUnshared();
    // Moves an integer kept in place into a cell, before the storage is copied.
    void share();
    // Whether the element lives in a cell shared with another list storage.
    bool inSharedCell() const;

    // Whether the element is an integer kept in this slot itself: such a
    // slot references nothing, and nothing else can change it.
    bool isInPlace() const { return (bits_ & 1) != 0; }

private:
    // A tag bit and a sign bit short of the word: 62 bits, 30 on wasm32.
    static constexpr int64_t smallest = -(int64_t{1} << (8 * sizeof(uintptr_t) - 2));
    static constexpr int64_t largest = (int64_t{1} << (8 * sizeof(uintptr_t) - 2)) - 1;
    static constexpr uintptr_t cellTag = 2;
    static bool fitsInPlace(int64_t number) { return number >= smallest && number <= largest; }
    bool isCell() const { return (bits_ & 3) == cellTag; }
    ListCell* cell() const { return reinterpret_cast<ListCell*>(bits_ & ~cellTag); }
    Value* direct() const { return reinterpret_cast<Value*>(bits_); }
    void releaseHeld();
    Ref<Value> unboxHeld();
    uintptr_t bits_ = 0;
};

// An integer element shared by list storages that were copied from one
// another. Once a Value is made for it, every slot that points here holds a
// reference to that Value as if it held it directly, so the cycle collector
// counts the references through a cell like any others.
class ListCell {
public:
    static void* operator new(size_t) { return NodePool<16, 8>::allocate(); }
    static void operator delete(void* block) { NodePool<16, 8>::release(block); }

    // The slots that point here.
    uint32_t holders = 1;
    bool boxed = false;
    union {
        int64_t number;
        Value* value;
    };
};
static_assert(sizeof(ListCell) == 16);

// The shared element storage of a list value.
class ListBuffer final : public GcNode {
public:
    ListBuffer() : GcNode(Tracking::Heap) {}
    static void* operator new(size_t) { return NodePool<sizeof(ListBuffer), alignof(ListBuffer)>::allocate(); }
    static void operator delete(void* block) { NodePool<sizeof(ListBuffer), alignof(ListBuffer)>::release(block); }
    std::vector<ListSlot> elements;
    // When set, this storage is a reversed copy not laid out yet: its
    // elements are those of `reversedOf` in reverse order, and `elements` is
    // empty until settle(). `reversedOf` is never such a copy itself, and
    // nothing changes it while this storage refers to it: it is shared.
    Ref<ListBuffer> reversedOf;
    // Set when an element got a Value of its own or moved into a shared cell
    // since the last tidy: only then can tidying find something, so long
    // lists of numbers are not walked after every collection.
    bool mayTidy = false;
    // Cleared by a traversal that found only integers kept in place (which
    // reference nothing), so the next collection need not walk them again.
    bool mayReference = true;
    void traverse(GcVisitor visit, void* context) override;
    void dropReferences() override;
    // Elements that got a Value of their own (`index`, say) and are held by
    // nothing else become integers in place again, and so do cells no other
    // storage shares any more.
    void tidy() override;
    // Something may have got a Value since the last tidy.
    void touched() {
        mayTidy = true;
        mayReference = true;
    }

    size_t count() const { return reversedOf ? reversedOf->elements.size() : elements.size(); }
    // The storage that holds element slots: this one, or the one it is a
    // reversed copy of.
    ListBuffer& home() { return reversedOf ? *reversedOf : *this; }
    ListSlot& slot(size_t index) {
        return reversedOf ? reversedOf->elements[reversedOf->elements.size() - 1 - index] : elements[index];
    }
    // Lays a reversed copy out in `elements` (nothing a program can see).
    void settle();
};

// The `items` of a Value: element pointers that copy in constant time. Two
// copies share their storage until one of them changes, so appending to or
// removing from a copy never changes the source's length, while the element
// Values themselves stay shared, as BRIX requires.
class ItemList {
public:
    size_t size() const { return buffer_ ? buffer_->count() : 0; }
    bool empty() const { return size() == 0; }
    // The element Value itself (made now if it was kept as an integer).
    Value* operator[](size_t index) const {
        ListSlot& slot = buffer_->slot(index);
        if (slot.isInteger())
            buffer_->home().touched();
        return slot.box();
    }
    // The element for reading only: `scratch` stands in for an element kept
    // as an integer, so reading never makes element Values.
    const Value& view(size_t index, Value& scratch) const;
    // Every element for reading only, in order; an absent element is skipped
    // by `visit` receiving null.
    template <class Visit> void forEachView(Visit&& visit) const;
    // The element slots in order, laid out now if the storage is a reversed
    // copy not laid out yet.
    const std::vector<ListSlot>& slots() const {
        if (!buffer_)
            return none();
        if (buffer_->reversedOf)
            buffer_->settle();
        return buffer_->elements;
    }
    // One element's slot for reading, without laying anything out.
    const ListSlot& slot(size_t index) const { return buffer_->slot(index); }
    // One element's slot, to box or unbox it in place: the storage is shared,
    // and so is the element.
    ListSlot& slotAt(size_t index) const { return buffer_->slot(index); }
    // The element Value itself for a loop over the list: made from `spare`
    // when the element is kept as an integer and `spare` is set.
    Value* take(size_t index, Ref<Value>& spare) const {
        ListSlot& slot = buffer_->slot(index);
        if (slot.isInteger())
            buffer_->home().touched();
        return slot.box(spare);
    }
    // Writable elements; copies the storage first when it is shared.
    std::vector<ListSlot>& mutate();
    // Reverses the order of the elements (copying the storage first, in
    // reverse order, when it is shared).
    void reverse();
    // Appends one element (copying the storage first when it is shared).
    void append(ListSlot element) {
        // An integer kept in place references nothing: appending one does
        // not make the next collection walk the list.
        if (element.isInPlace())
            writable().push_back(std::move(element));
        else
            mutate().push_back(std::move(element));
    }
    void clear() { buffer_ = Ref<ListBuffer>(); }
    ListBuffer* buffer() const { return buffer_.get(); }

    // Iterates over the element Values themselves (each made if needed).
    class Iterator {
    public:
        Iterator(const ItemList* list, size_t index) : list_(list), index_(index) {}
        Value* operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const ItemList* list_;
        size_t index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

private:
    static const std::vector<ListSlot>& none();
    // The storage made or copied for writing, references left as they were.
    std::vector<ListSlot>& writable() {
        if (buffer_ && buffer_->refCount() == 1 && !buffer_->reversedOf)
            return buffer_->elements;
        return separate();
    }
    std::vector<ListSlot>& separate();
    Ref<ListBuffer> buffer_;
};

// The parse cache of a class: the last class body text split for
// instantiation and its split form. Every copy of a class shares one, so the
// body is split once however many copies are instantiated.
class ClassCache final : public Counted {
public:
    std::string cachedSource;
    split::StatementList cachedStatements;
    // The origin text cachedSource was taken from: while an origin still
    // shares this buffer, its class text is cachedSource without rendering.
    Text sourceOrigin;
    // The interpreter's prepared form of cachedStatements.
    Ref<TextAnnotation> prepared;
};

// The payloads few Values carry: the owner of a bound method, the bytes of a
// "bytes" value, named arguments, a builtin's code and the class parse cache.
// They live out of line, so that every other Value is smaller and cheaper to
// copy; copies share one record until one of them changes it.
class RareFields final : public GcNode {
public:
    explicit RareFields(Tracking tracking = Tracking::Heap);
    RareFields(const RareFields& other);
    ~RareFields() override;
    static void* operator new(size_t) { return NodePool<sizeof(RareFields), alignof(RareFields)>::allocate(); }
    static void operator delete(void* block) { NodePool<sizeof(RareFields), alignof(RareFields)>::release(block); }

    Ref<Value> owner;
    Cow<std::string> byteData;
    Cow<std::vector<std::string>> argNames;
    BuiltinFn native = nullptr;
    // How many arguments the builtin reads ("arg0" up to this one), when
    // those are all it reads of its scope; -1 when it may read any name.
    int8_t nativeReads = -1;
    UnaryBuiltinFn unary = nullptr;
    Ref<ClassCache> primary;

    bool empty() const {
        return !owner && byteData.isEmptyBox() && argNames.isEmptyBox() && !native && !primary;
    }
    void traverse(GcVisitor visit, void* context) override;
    void dropReferences() override;
};

// Value is the one run-time datum of BRIX: a type tag and one payload field for
// every type at once. The tag says which payload is meaningful; the others may
// hold stale data until `trim` clears them, which BRIX programs can observe.
//
// Values named by scopes, held in lists or in attributes live on the heap
// (Value::create) and are shared through Ref. A Value on the C++ stack is an
// operand, a converted copy or a builtin's result before it is stored.
class Value final : public GcNode {
public:
    Value() : GcNode(Tracking::None) {}
    Value(const Value& other);
    Value(Value&& other) noexcept : Value(Tracking::None, std::move(other)) {}
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept {
        if (this != &other)
            moveFields(other);
        return *this;
    }
    // Inline: a Value is made and dropped for every operand and result.
    [[gnu::always_inline]] ~Value() override = default;
    static void* operator new(size_t);
    static void operator delete(void* block);

    // A fresh heap value, tag "unspecified".
    static Ref<Value> create();
    // A heap value holding a copy of `source`.
    static Ref<Value> createCopy(const Value& source);
    static Ref<Value> createCopy(Value&& source);

    // Makers of fresh stack values of one type.
    static Value string(std::string text);
    static Value string(Text text);
    static Value integer(int64_t number);
    static Value floating(Float number);
    static Value list();
    static Value function(Text source);
    static Value bytes(std::string data);

    // Empties every field but `primary`; the tag becomes "" (empty).
    void reset();
    // Keeps only the payload that belongs to the tag. The Values that a
    // stale `items` or `attrs` pointed to are left as they are.
    void trim();
    // Whether trimming would clear something a program could read: text on a
    // value that is neither a string nor a function, items on a non-list,
    // attributes on a non-object.
    bool hasObservableStalePayload() const {
        return (typeName != Tag::String && typeName != Tag::Func && !text.empty()) ||
               (typeName != Tag::List && !items.empty()) || (typeName != Tag::Scaffold && !attrs.empty());
    }
    // An integer with nothing else in it: what a fresh integer looks like.
    [[gnu::always_inline]] bool isPlainInteger() const { return typeName == Tag::Integer && holdsNoPayload(); }
    // Nothing in it but its tag and integer: setting those two makes it
    // exactly a fresh integer.
    [[gnu::always_inline]] bool holdsNoPayload() const {
        return !isMethod && (!rare_ || rare_->empty()) && text.empty() && floatValue == Float(0) && items.empty() &&
               attrs.empty();
    }
    // A string with nothing else in it: what joining two strings gives.
    bool isPlainString() const {
        return typeName == Tag::String && !isMethod && (!rare_ || rare_->empty()) && intValue == 0 &&
               floatValue == Float(0) && items.empty() && attrs.empty();
    }
    bool isNumeric() const { return typeName == Tag::Integer || typeName == Tag::Float; }

    bool is(Tag tag) const { return typeName == tag; }

    // The fields of the value record. The rare ones are read here and
    // changed through rare().
    bool isMethod = false;
    Tag typeName = Tag::Unspecified;
    // Set while the value sits in the interpreter's list of values that need a
    // trim before the next statement.
    bool pendingTrim = false;
    const Ref<Value>& owner() const { return rareOrNone().owner; }
    const Cow<std::string>& byteData() const { return rareOrNone().byteData; }
    Text text;
    const Cow<std::vector<std::string>>& argNames() const { return rareOrNone().argNames; }
    int64_t intValue = 0;
    ItemList items;
    Attributes attrs;
    BuiltinFn native() const { return rareOrNone().native; }
    int nativeReads() const { return rareOrNone().nativeReads; }
    UnaryBuiltinFn unaryNative() const { return rareOrNone().unary; }
    const Ref<ClassCache>& primary() const { return rareOrNone().primary; }
    // The record of rare fields, shared by copies (null when there is none).
    const RareFields* rareRecord() const { return rare_.get(); }

private:
    Ref<RareFields> rare_;

public:
    // Last: its 16-byte alignment then costs no padding in between.
    Float floatValue = Float(0);

    // The rare fields, writable: made on first use, copied first when shared.
    RareFields& rare();
    // Makes this a method bound to `owner`. `shared` is a record naming that
    // owner to share when this value has no rare fields yet (made if null).
    void makeMethodOf(const Ref<Value>& owner, Ref<RareFields>& shared);

    void traverse(GcVisitor visit, void* context) override;
    void dropReferences() override;

private:
    explicit Value(Tracking tracking) : GcNode(tracking) {}
    // Copies and moves made straight into a new record, member by member.
    Value(Tracking tracking, const Value& other);
    Value(Tracking tracking, Value&& other) noexcept
        : GcNode(tracking), isMethod(other.isMethod), typeName(other.typeName), text(std::move(other.text)),
          intValue(other.intValue), items(std::move(other.items)), attrs(std::move(other.attrs)),
          rare_(std::move(other.rare_)), floatValue(other.floatValue) {}
    const RareFields& rareOrNone() const { return rare_ ? *rare_ : *noRareFields; }
    // The rare fields of a Value that has none. Read by every Value that
    // asks for a rare field, so a plain pointer (made once, never
    // destroyed) rather than a function-local static.
    static const RareFields* const noRareFields;

    // Inline: values move on every return and assignment.
    void moveFields(Value& other) {
        isMethod = other.isMethod;
        typeName = other.typeName;
        rare_ = std::move(other.rare_);
        text = std::move(other.text);
        intValue = other.intValue;
        floatValue = other.floatValue;
        items = std::move(other.items);
        attrs = std::move(other.attrs);
    }
};

// Makes every "func" Value of `definitions` a method bound to `owner`;
// true when there was one.
bool markMethods(const Scope& definitions, const Ref<Value>& owner);
// Makes every "func" attribute of `owner` a method bound to it.
void bindOwnMethods(const Ref<Value>& owner);

inline void* Value::operator new(size_t) { return NodePool<sizeof(Value), alignof(Value)>::allocate(); }
inline void Value::operator delete(void* block) { NodePool<sizeof(Value), alignof(Value)>::release(block); }

inline Value Value::integer(int64_t number) {
    Value result;
    result.typeName = Tag::Integer;
    result.intValue = number;
    return result;
}

inline ListSlot ListSlot::integer(int64_t number) {
    ListSlot slot;
    if (fitsInPlace(number))
        slot.bits_ = (static_cast<uintptr_t>(number) << 1) | 1;
    else
        slot = ListSlot(Value::createCopy(Value::integer(number)));
    return slot;
}

inline ListSlot ListSlot::copyOf(Value&& value) {
    if (value.isPlainInteger())
        return integer(value.intValue);
    return ListSlot(Value::createCopy(std::move(value)));
}

inline bool ListSlot::isInteger() const { return isInPlace() || (isCell() && !cell()->boxed); }

inline int64_t ListSlot::integerValue() const {
    return isInPlace() ? static_cast<int64_t>(static_cast<intptr_t>(bits_)) >> 1 : cell()->number;
}

inline Value* ListSlot::held() const {
    if (isInPlace())
        return nullptr;
    if (isCell())
        return cell()->boxed ? cell()->value : nullptr;
    return direct();
}

inline Ref<Value> ListSlot::unboxIfUnshared() {
    // Most elements that are not integers in place are other types held
    // directly: nothing to do for them.
    if (isInPlace() || (!isCell() && (!direct() || direct()->typeName != Tag::Integer)))
        return Ref<Value>();
    return unboxHeld();
}

inline bool ListSlot::inSharedCell() const { return isCell() && cell()->holders > 1; }

inline void ListSlot::releaseHeld() {
    if (isInPlace())
        return;
    if (!isCell()) {
        if (Value* value = direct())
            value->release();
        return;
    }
    // The cell goes before the Value: releasing the Value may release list
    // storage, but no other slot points at a cell whose last holder this is.
    ListCell* shared = cell();
    Value* value = shared->boxed ? shared->value : nullptr;
    if (--shared->holders == 0)
        delete shared;
    if (value)
        value->release();
}

inline ListSlot::ListSlot(const ListSlot& other) : bits_(other.bits_) {
    if (isInPlace())
        return;
    if (isCell()) {
        ++cell()->holders;
        if (cell()->boxed)
            cell()->value->retain();
    } else if (Value* value = direct()) {
        value->retain();
    }
}

inline ListSlot& ListSlot::operator=(const ListSlot& other) {
    ListSlot copy(other);
    std::swap(bits_, copy.bits_);
    return *this;
}

inline ListSlot& ListSlot::operator=(ListSlot&& other) noexcept {
    if (this != &other) {
        ListSlot dropped(std::move(*this));
        bits_ = std::exchange(other.bits_, 0);
    }
    return *this;
}

inline ListSlot::~ListSlot() { releaseHeld(); }

inline const Value& ItemList::view(size_t index, Value& scratch) const {
    const ListSlot& slot = buffer_->slot(index);
    if (!slot.isInteger())
        return *slot.held();
    scratch.typeName = Tag::Integer;
    scratch.intValue = slot.integerValue();
    return scratch;
}

// Every element from `first` to `last` for reading only, in order (null for
// an absent one); an element kept as an integer is shown as a stand-in Value.
template <class Iterator, class Visit> void forEachElementView(Iterator first, Iterator last, Visit&& visit) {
    Value scratch;
    scratch.typeName = Tag::Integer;
    for (; first != last; ++first) {
        const ListSlot& slot = *first;
        if (slot.isInteger()) {
            scratch.intValue = slot.integerValue();
            visit(&scratch);
        } else {
            visit(static_cast<const Value*>(slot.held()));
        }
    }
}

template <class Visit> void forEachElementView(const std::vector<ListSlot>& slots, Visit&& visit) {
    forEachElementView(slots.begin(), slots.end(), std::forward<Visit>(visit));
}

template <class Visit> void ItemList::forEachView(Visit&& visit) const {
    if (buffer_ && buffer_->reversedOf) {
        // Held for the walk: should `visit` lay this copy out (writing an
        // object's list text does), the source must stay as it is.
        const Ref<ListBuffer> source = buffer_->reversedOf;
        forEachElementView(source->elements.rbegin(), source->elements.rend(), std::forward<Visit>(visit));
        return;
    }
    forEachElementView(slots(), std::forward<Visit>(visit));
}

} // namespace brix::value
