#include "encode/list_text.h"

#include "encode/class_snapshot.h"
#include "encode/element_text.h"
#include "split/splitter.h"
#include "value/error.h"
#include "value/numbers.h"

namespace brix::encode {

using value::Ref;
using value::Tag;
using value::Value;

namespace {

[[noreturn]] void unreadableElement(std::string_view token) {
    throw value::BrixError("unreadable element " + quoteForMessage(token));
}

// Whether readLiteral reads the token as an integer.
bool isPlainIntegerToken(std::string_view token) {
    if (token.empty())
        return false;
    const char lead = token.front();
    return lead != '"' && lead != '\'' && lead != '(' && lead != 'C' && lead != '{' &&
           token.find('.') == std::string_view::npos && value::isIntegerText(token);
}

} // namespace

void appendListText(std::string& out, const std::vector<value::ListSlot>& elements) {
    NestingGuard level;
    out += '(';
    bool first = true;
    value::forEachElementView(elements, [&](const Value* element) {
        if (!first)
            out += ' ';
        first = false;
        if (element)
            appendElementText(out, *element);
    });
    out += ')';
}

std::string writeListText(const std::vector<value::ListSlot>& elements) {
    std::string out;
    appendListText(out, elements);
    return out;
}

std::vector<value::ListSlot> readListText(std::string_view text) {
    NestingGuard level;
    BracketMapScope map(text);
    if (text.size() < 2)
        throw value::BrixError("unreadable list text " + quoteForMessage(text));
    // The enclosing characters are dropped whatever they are, so "[1]" reads
    // like "(1)".
    const std::string_view inside = text.substr(1, text.size() - 2);
    std::vector<value::ListSlot> elements;
    if (inside.empty())
        return elements;
    // Views into the text: a copy at every level would make deep text cost
    // the square of its length.
    const std::vector<std::string_view> tokens = splitNestedText(inside);
    elements.reserve(tokens.size());
    for (std::string_view token : tokens) {
        // An integer goes straight into its slot: the plain integer its
        // Value would have been turned back into (OPTIMIZATION).
        if (isPlainIntegerToken(token)) {
            elements.push_back(value::ListSlot::integer(value::textToInteger(token)));
            continue;
        }
        value::ListSlot element(readLiteral(token));
        element.unboxIfUnshared();
        elements.push_back(std::move(element));
    }
    return elements;
}

Ref<Value> readLiteral(std::string_view token) {
    // The fields are set in place rather than assigned from made-up Values:
    // nested lists recurse through here, and temporaries would make every
    // level's stack frame several times larger.
    Ref<Value> result = Value::create();
    // An empty token stands for an element that had no text (bytes, say).
    if (token.empty())
        return result;
    const char lead = token.front();
    if (lead == '"' || lead == '\'') {
        if (token.size() < 2)
            unreadableElement(token);
        result->typeName = Tag::String;
        result->text = value::Text(token.substr(1, token.size() - 2));
    } else if (lead == '(') {
        result->typeName = Tag::List;
        result->items.mutate() = readListText(token);
    } else if (lead == 'C') {
        *result = readClassSnapshot(token);
    } else if (lead == '{') {
        result->typeName = Tag::Func;
        result->text = value::Text(token);
    } else if (token.find('.') != std::string_view::npos) {
        result->floatValue = value::textToFloat(token);
        result->typeName = Tag::Float;
    } else if (value::isIntegerText(token)) {
        result->intValue = value::textToInteger(token);
        result->typeName = Tag::Integer;
    } else {
        unreadableElement(token);
    }
    return result;
}

} // namespace brix::encode
