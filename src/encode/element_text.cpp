#include "encode/element_text.h"

#include "value/error.h"
#include "value/numbers.h"

namespace brix::encode {

namespace {

// The current nesting level; BRIX runs on one thread.
int nestingLevel = 0;

constexpr size_t messageTokenLength = 40;

} // namespace

void nestedTooDeep() {
    throw value::BrixError("lists or objects nested more than " + std::to_string(maxNesting) + " levels deep");
}

NestingGuard::NestingGuard() {
    if (nestingLevel >= maxNesting)
        nestedTooDeep();
    ++nestingLevel;
}

int NestingGuard::textDepthLeft() { return 2 * (maxNesting - nestingLevel) + 1; }

// The map of the outermost text being read, which every nested level's text
// lies inside.
static const split::BracketMap* activeMap = nullptr;

std::vector<std::string_view> splitNestedText(std::string_view text) {
    try {
        return split::splitFirstStatement(text, NestingGuard::textDepthLeft(), activeMap);
    } catch (const split::NestingError&) {
        nestedTooDeep();
    }
}

BracketMapScope::BracketMapScope(std::string_view text) : previous_(activeMap) {
    // Only text that nests a few levels deep gets a map: a few levels cost
    // only a few scans more, and a flat text need not pay for one. Short
    // texts are split faster than they are mapped, and a map's indexes are
    // 32 bits.
    constexpr int mappedFromLevel = 8;
    constexpr size_t shortest = 1024;
    if (nestingLevel < mappedFromLevel || (activeMap && activeMap->covers(text)) || text.size() < shortest ||
        text.size() >= UINT32_MAX)
        return;
    map_ = std::make_unique<split::BracketMap>(text);
    activeMap = map_.get();
}

BracketMapScope::~BracketMapScope() { activeMap = previous_; }

NestingGuard::~NestingGuard() {
    --nestingLevel;
}

void appendElementText(std::string& out, const value::Value& element) {
    using value::Tag;
    switch (element.typeName) {
    case Tag::String:
        out += '"';
        out += element.text.view();
        out += '"';
        break;
    case Tag::List:
        appendListText(out, element.items.slots());
        break;
    case Tag::Integer:
        out += value::formatInteger(element.intValue);
        break;
    case Tag::Float:
        out += value::formatFloat(element.floatValue);
        break;
    case Tag::Scaffold:
        appendClassSnapshot(out, element.attrs);
        break;
    case Tag::Func:
        out += element.text.view();
        break;
    default:
        // Bytes, builtins and values without a type have no text; the element
        // still takes its place between the separating spaces.
        break;
    }
}

std::string quoteForMessage(std::string_view token) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string quoted = "\"";
    const std::string_view shown = token.substr(0, messageTokenLength);
    for (char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            quoted += "\\x";
            quoted += hexDigits[byte >> 4];
            quoted += hexDigits[byte & 15];
        } else {
            quoted += c;
        }
    }
    if (shown.size() < token.size())
        quoted += "...";
    quoted += '"';
    return quoted;
}

} // namespace brix::encode
