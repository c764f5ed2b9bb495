#include "encode/class_snapshot.h"

#include "encode/element_text.h"
#include "encode/list_text.h"
#include "split/splitter.h"
#include "value/error.h"

namespace brix::encode {

using value::Ref;
using value::Tag;
using value::Value;

void appendClassSnapshot(std::string& out, const value::Scope& attributes) {
    NestingGuard level;
    out += "C(";
    bool first = true;
    for (const auto& [name, attribute] : attributes.entriesInNameOrder()) {
        if (!first)
            out += ' ';
        first = false;
        out += '(';
        out += value::nameText(name);
        out += ' ';
        if (attribute)
            appendElementText(out, *attribute);
        out += ')';
    }
    out += ')';
}

Value readClassSnapshot(std::string_view text, const ValueReader& readValue) {
    NestingGuard level;
    BracketMapScope map(text);
    if (text.size() < 3)
        throw value::BrixError("unreadable class snapshot " + quoteForMessage(text));

    // 1. Drop "C(" and ")" unchecked.
    const std::string_view inside = text.substr(2, text.size() - 3);

    // 2. The new object, on the heap with a parse cache of its own, as every
    // object needs.
    Ref<Value> object = Value::create();
    object->typeName = Tag::Scaffold;
    object->rare().primary = Ref<value::ClassCache>(new value::ClassCache());
    if (inside.empty())
        return *object;

    // 3. One attribute entry per token of the first statement.
    // Views into the text: a copy at every level would make deep text cost
    // the square of its length.
    for (std::string_view entry : splitNestedText(inside)) {
        // 4.1 and 4.2: drop the entry's parentheses; its first token names
        // the attribute, its second is the value text.
        std::vector<std::string_view> tokens;
        if (entry.size() >= 2)
            tokens = splitNestedText(entry.substr(1, entry.size() - 2));
        if (tokens.size() < 2)
            throw value::BrixError("attribute entry without a value " + quoteForMessage(entry));

        // 4.3 and 4.5: read the value and store it, replacing an earlier
        // attribute of the same name.
        Ref<Value> attribute = readValue(tokens[1]);
        if (!attribute)
            attribute = Value::create();
        object->attrs.set(value::intern(tokens[0]), std::move(attribute));
    }

    // 4.4: functions become methods of the new object, as in an instance.
    value::bindOwnMethods(object);

    // 5. The result is a copy; the methods stay bound to the heap object.
    return *object;
}

Value readClassSnapshot(std::string_view text) {
    return readClassSnapshot(text, [](std::string_view valueText) { return readLiteral(valueText); });
}

} // namespace brix::encode

namespace brix::value {

std::string writeClassSnapshot(const Scope& attributes) {
    std::string out;
    encode::appendClassSnapshot(out, attributes);
    return out;
}

} // namespace brix::value
