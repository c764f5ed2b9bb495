#include "value/operators.h"

#include <limits>
#include <stdexcept>

#include "value/convert.h"

namespace brix::value {

namespace {

// The attribute name a string stands for, kept with the string's text: the
// name in `self -> "x"` is looked up once, not at every evaluation.
struct NameAnnotation final : TextAnnotation {
    explicit NameAnnotation(NameId name) : id(name) {}
    NameId id;
};

// The interned name of the right operand of "->", or noName when no scope
// can bind it.
NameId attributeName(const Value& right) {
    if (!right.is(Tag::String))
        return knownName(render(right));
    if (auto* cached = static_cast<NameAnnotation*>(right.text.annotation(AnnotationKind::Name)))
        return cached->id;
    NameId id = knownName(right.text.view());
    if (id != noName)
        right.text.annotate(AnnotationKind::Name, Ref<TextAnnotation>(new NameAnnotation(id)));
    return id;
}

// Two's-complement wrap-around without signed overflow: the arithmetic is
// done on the unsigned 64-bit pattern and converted back.
int64_t wrappingAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrappingSubtract(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrappingMultiply(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

Float floatDivide(Float a, Float b) {
    if (a == Float(0) || b == Float(0))
        return Float(0);
    return a / b;
}

Value truth(bool condition) { return Value::integer(condition ? 1 : 0); }

// Either operand a float makes float arithmetic; the left operand is always
// converted before the right one, which decides which failure comes first.
bool eitherFloat(const Value& left, const Value& right) {
    return left.typeName == Tag::Float || right.typeName == Tag::Float;
}

} // namespace

bool isOperator(std::string_view token) { return operatorFromText(token) != Operator::Unknown; }

Operator operatorFromText(std::string_view token) {
    // Every operator is one to three bytes long; the switch on the length
    // keeps the common miss (a name or a literal) to one comparison.
    switch (token.size()) {
    case 1:
        switch (token[0]) {
        case '>': return Operator::Greater;
        case '<': return Operator::Less;
        case '+': return Operator::Add;
        case '-': return Operator::Subtract;
        case '*': return Operator::Multiply;
        case '/': return Operator::Divide;
        case ':': return Operator::Range;
        default: return Operator::Unknown;
        }
    case 2:
        if (token == "or") return Operator::Or;
        if (token == "==") return Operator::Equal;
        if (token == "!=") return Operator::NotEqual;
        if (token == ">=") return Operator::GreaterEqual;
        if (token == "<=") return Operator::LessEqual;
        if (token == "->") return Operator::Attribute;
        return Operator::Unknown;
    case 3: return token == "and" ? Operator::And : Operator::Unknown;
    default: return Operator::Unknown;
    }
}

Value applyOperator(const Value& left, const Value& right, std::string_view op) {
    return applyOperator(left, right, operatorFromText(op));
}

const Value* findAttribute(const Value& left, const Value& right) {
    if (left.attrs.empty())
        return nullptr;
    NameId name = attributeName(right);
    return name != noName ? left.attrs.find(name) : nullptr;
}

Value applyOperator(const Value& left, const Value& right, Operator op) {
    switch (op) {
    case Operator::And:
        // The right operand is not converted at all when the left one decides.
        if (asInteger(left) == 0)
            return truth(false);
        return truth(asInteger(right) != 0);
    case Operator::Or:
        if (asInteger(left) != 0)
            return truth(true);
        return truth(asInteger(right) != 0);
    case Operator::Equal: return truth(valuesEqual(left, right));
    // The operands are asked in the other order, so the left one is
    // converted first here and the right one first in "==": that decides
    // whose failure ends the run when both are unsuitable.
    case Operator::NotEqual: return truth(!valuesEqual(right, left));
    case Operator::Greater: {
        const Float a = asFloat(left);
        return truth(a > asFloat(right));
    }
    case Operator::GreaterEqual: {
        const Float a = asFloat(left);
        return truth(a >= asFloat(right));
    }
    case Operator::Less: {
        const Float a = asFloat(left);
        return truth(a < asFloat(right));
    }
    case Operator::LessEqual: {
        const Float a = asFloat(left);
        return truth(a <= asFloat(right));
    }
    case Operator::Add: {
        if (left.typeName == Tag::String && right.typeName == Tag::String) {
            std::string joined;
            joined.reserve(left.text.size() + right.text.size());
            joined += left.text.view();
            joined += right.text.view();
            return Value::string(std::move(joined));
        }
        if (eitherFloat(left, right)) {
            const Float a = asFloat(left);
            return Value::floating(a + asFloat(right));
        }
        const int64_t a = asInteger(left);
        return Value::integer(wrappingAdd(a, asInteger(right)));
    }
    case Operator::Subtract: {
        if (eitherFloat(left, right)) {
            const Float a = asFloat(left);
            return Value::floating(a - asFloat(right));
        }
        const int64_t a = asInteger(left);
        return Value::integer(wrappingSubtract(a, asInteger(right)));
    }
    case Operator::Multiply: {
        if (left.typeName == Tag::String && right.typeName == Tag::Integer)
            // The count is the low 32 bits of the integer, as a signed number.
            return Value::string(repeatText(left.text.view(), static_cast<int32_t>(right.intValue)));
        if (eitherFloat(left, right)) {
            const Float a = asFloat(left);
            return Value::floating(a * asFloat(right));
        }
        const int64_t a = asInteger(left);
        return Value::integer(wrappingMultiply(a, asInteger(right)));
    }
    case Operator::Divide: {
        if (eitherFloat(left, right)) {
            const Float a = asFloat(left);
            return Value::floating(floatDivide(a, asFloat(right)));
        }
        const int64_t a = asInteger(left);
        return Value::integer(integerDivide(a, asInteger(right)));
    }
    case Operator::Attribute: {
        // Only the name is converted. A missing attribute, or an operand
        // that has none, gives a fresh value and leaves every record alone.
        const Value* found = findAttribute(left, right);
        return found ? Value(*found) : Value();
    }
    case Operator::Range: {
        // The right operand is converted first.
        const int64_t end = asInteger(right);
        const int64_t start = asInteger(left);
        return rangeList(static_cast<int32_t>(start), static_cast<int32_t>(end));
    }
    case Operator::Unknown: break;
    }
    return Value();
}

bool valuesEqual(const Value& a, const Value& b) {
    if (a.typeName == Tag::Scaffold && b.typeName == Tag::Scaffold) {
        // Objects are equal when they hold the very same attribute records
        // under the same names. Walking both in name order and comparing pair
        // by pair is the same as finding every entry of one in the other when
        // the counts agree, and needs no sorting.
        if (a.attrs.sameStorageAs(b.attrs))
            return true;
        if (a.attrs.size() != b.attrs.size())
            return false;
        bool equal = true;
        a.attrs.forEach([&](NameId name, Value* value) {
            if (equal && b.attrs.find(name) != value)
                equal = false;
        });
        return equal;
    }
    if (a.isNumeric() || b.isNumeric()) {
        // The right operand is converted first.
        const Float right = asFloat(b);
        return asFloat(a) == right;
    }
    // OPTIMIZATION: strings compare without rendering.
    if (a.typeName == Tag::String && b.typeName == Tag::String)
        return a.text == b.text;
    return render(a) == render(b);
}

std::string repeatText(std::string_view text, int64_t count) {
    std::string result;
    if (count <= 0 || text.empty())
        return result;
    const auto times = static_cast<uint64_t>(count);
    if (text.size() > result.max_size() / times)
        throw std::length_error("repeatText");
    result.reserve(text.size() * times);
    for (uint64_t index = 0; index < times; ++index)
        result += text;
    return result;
}

Value rangeList(int32_t start, int32_t end) {
    Value result = Value::list();
    const int64_t first = start;
    const int64_t last = end; // exclusive
    const size_t count = last > first ? static_cast<size_t>(last - first) : 0;
    const bool pair = end == -1;
    if (count == 0 && !pair)
        return result;
    auto& elements = result.items.mutate();
    elements.reserve(count + (pair ? 2 : 0));
    // A range that ends at -1 starts with the pair start, -1: the form an
    // expression ending in ":" gives.
    if (pair) {
        elements.push_back(ListSlot::integer(start));
        elements.push_back(ListSlot::integer(-1));
    }
    for (int64_t number = first; number < last; ++number)
        elements.push_back(ListSlot::integer(number));
    return result;
}

} // namespace brix::value
