#include "value/convert.h"

#include <charconv>

#include "value/error.h"
#include "value/numbers.h"
#include "value/object_text.h"

namespace brix::value {

namespace {

// How deeply lists and objects may nest inside one rendering. A list can hold
// itself (the values list of `_getvars` stored into a variable it lists), and
// rendering it would otherwise recurse until the machine stack runs out.
constexpr int maxRenderDepth = 5000;
int renderDepth = 0;

// Counts one level of nesting for as long as it lives.
class RenderDepthGuard {
public:
    RenderDepthGuard() {
        if (renderDepth >= maxRenderDepth)
            throw BrixError("cannot render a value nested more than " + std::to_string(maxRenderDepth) +
                            " levels deep (a list or object that contains itself?)");
        ++renderDepth;
    }
    ~RenderDepthGuard() { --renderDepth; }
    RenderDepthGuard(const RenderDepthGuard&) = delete;
    RenderDepthGuard& operator=(const RenderDepthGuard&) = delete;
};

void appendInteger(std::string& out, int64_t number) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    (void)error; // 24 bytes hold every 64-bit number.
    out.append(buffer, end);
}

// Appends the text a value renders as (its conversion to "string").
void appendRendered(std::string& out, const Value& value);

// A list as users see it: [1, "a", [2]]. Strings are quoted but not escaped.
void appendListText(std::string& out, const Value& list) {
    RenderDepthGuard guard;
    out += '[';
    list.items.forEachView([&](const Value* element) {
        if (element->typeName == Tag::String) {
            out += '"';
            out += element->text.view();
            out += '"';
        } else {
            appendRendered(out, *element);
        }
        out += ", ";
    });
    if (!list.items.empty())
        out.resize(out.size() - 2);
    out += ']';
}

void appendRendered(std::string& out, const Value& value) {
    switch (value.typeName) {
    case Tag::String:
    case Tag::Func: out += value.text.view(); break;
    case Tag::Integer: appendInteger(out, value.intValue); break;
    case Tag::Float: out += formatFloat(value.floatValue); break;
    case Tag::List: appendListText(out, value); break;
    case Tag::Scaffold: {
        RenderDepthGuard guard;
        out += writeClassSnapshot(value.attrs);
        break;
    }
    // Bytes, builtins and values without a type have no text.
    default: break;
    }
}

// The "func" form of a list: every element rendered, strings unquoted, each
// followed by " ,", so 1 and 2 give [1 ,2].
void appendFunctionListText(std::string& out, const Value& list) {
    RenderDepthGuard guard;
    out += '[';
    list.items.forEachView([&](const Value* element) {
        appendRendered(out, *element);
        out += " ,";
    });
    if (!list.items.empty())
        out.resize(out.size() - 2);
    out += ']';
}

// A float truncated toward zero to 32 bits. Whatever does not fit (NaN and
// the infinities included) gives the smallest 32-bit integer, as the x86
// conversion instruction does.
int64_t floatToInteger(Float number) {
    if (number > Float(-2147483649) && number < Float(2147483648))
        return static_cast<int32_t>(number);
    return INT32_MIN;
}

} // namespace

Value convert(Value value, Tag target) {
    if (value.typeName == target)
        return value;
    switch (target) {
    case Tag::String:
        // A function's source is already its text.
        if (value.typeName != Tag::String && value.typeName != Tag::Func) {
            std::string out;
            appendRendered(out, value);
            value.text = Text(std::move(out));
        }
        value.typeName = Tag::String;
        return value;
    case Tag::Func:
        switch (value.typeName) {
        case Tag::String: break;
        case Tag::Integer: {
            std::string out;
            appendInteger(out, value.intValue);
            value.text = Text(std::move(out));
            break;
        }
        case Tag::Float: value.text = Text(formatFloatFixed(value.floatValue)); break;
        case Tag::List: {
            std::string out;
            appendFunctionListText(out, value);
            value.text = Text(std::move(out));
            break;
        }
        // Objects, bytes, builtins and values without a type give nothing
        // here, unlike their "string" conversion.
        default: value.text.clear(); break;
        }
        value.typeName = Tag::String;
        return value;
    case Tag::Integer:
        switch (value.typeName) {
        case Tag::String: value.intValue = textToInteger(value.text.view()); break;
        case Tag::Float: value.intValue = floatToInteger(value.floatValue); break;
        // No other type holds a number: it counts as 0.
        default: value.intValue = 0; break;
        }
        value.typeName = Tag::Integer;
        return value;
    case Tag::Float:
        switch (value.typeName) {
        case Tag::String: value.floatValue = textToFloat(value.text.view()); break;
        // Exact: the extended format has a 64-bit significand.
        case Tag::Integer: value.floatValue = static_cast<Float>(value.intValue); break;
        default: value.floatValue = Float(0); break;
        }
        value.typeName = Tag::Float;
        return value;
    case Tag::Bytes:
        // Byte content comes only from the byte builtins, never from a conversion.
        value.rare().byteData.clear();
        value.typeName = Tag::Bytes;
        return value;
    // Lists, objects and the rest: no rule, the value stays as it is.
    default: return value;
    }
}

Value convert(Value value, std::string_view target) {
    Tag tag;
    if (!tagFromText(target, tag))
        return value;
    return convert(std::move(value), tag);
}

// The readers below give what converting a copy and reading its payload
// would give, without making the copy: they sit on the interpreter's hot path.

std::string render(const Value& value) {
    if (value.typeName == Tag::String || value.typeName == Tag::Func)
        return value.text.str();
    std::string out;
    appendRendered(out, value);
    return out;
}

int32_t renderedLength(const Value& value) {
    if (value.typeName == Tag::String || value.typeName == Tag::Func)
        return static_cast<int32_t>(value.text.size());
    return static_cast<int32_t>(render(value).size());
}

int64_t asInteger(const Value& value) {
    switch (value.typeName) {
    case Tag::Integer: return value.intValue;
    case Tag::String: return textToInteger(value.text.view());
    case Tag::Float: return floatToInteger(value.floatValue);
    default: return 0;
    }
}

Float asFloat(const Value& value) {
    switch (value.typeName) {
    case Tag::Float: return value.floatValue;
    case Tag::String: return textToFloat(value.text.view());
    case Tag::Integer: return static_cast<Float>(value.intValue);
    default: return Float(0);
    }
}

ItemList asList(const Value& value) { return value.items; }

std::string asBytes(const Value& value) {
    return value.typeName == Tag::Bytes ? value.byteData().get() : std::string();
}

} // namespace brix::value
