/*
 * Ties texts to the file line where they begin, so that text split only when it runs can still say
 * where it stands. noteOrigin stores the place as an annotation and originOf reads it back, while
 * splitTokensAt passes it on to the pieces by counting the line feeds they hold. A location
 * carries a bare pointer to an interned path, which is never freed, so locations can be copied
 * freely and outlive the text they came from.
 */
#include "interp/origins.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "split/splitter.h"

namespace brix::interp {

using namespace value;

namespace {

// Where a text stands in its file, kept with the text's own bytes: it goes
// when the text goes, so a program that loads changed files again and again
// does not keep every old text alive.
class OriginNote final : public TextAnnotation {
public:
    explicit OriginNote(SourceLocation where) : location(where) {}
    SourceLocation location;
};

} // namespace

const std::string* internFile(std::string_view path) {
    static auto* files = new std::unordered_set<std::string>();
    // Set elements keep their address when the table grows, so pointers handed out earlier stay
    // valid.
    return &*files->emplace(path).first;
}

SourceLocation startUpLocation() {
    static const std::string* name = new std::string("brix's start-up script");
    return {name, 1};
}

void noteOrigin(const Text& text, SourceLocation location) {
    if (!location.known() || text.empty())
        return;
    text.annotate(AnnotationKind::Origin, Ref<TextAnnotation>(new OriginNote(location)));
}

Text loadedFileText(std::string_view path, std::string content) {
    static auto* loaded = new std::unordered_map<const std::string*, Text>();
    const std::string* file = internFile(path);
    Text& last = (*loaded)[file];
    // Only the latest content of each path is held; new content drops this map's reference to the
    // old text.
    if (last.empty() || last.view() != content) {
        last = Text(std::move(content));
        noteOrigin(last, {file, 1});
    }
    return last;
}

SourceLocation originOf(const Text& text) {
    const TextAnnotation* note = text.annotation(AnnotationKind::Origin);
    return note ? static_cast<const OriginNote*>(note)->location : SourceLocation{};
}

SourceLocation locationAfter(SourceLocation start, std::string_view before) {
    if (start.known())
        start.line += static_cast<uint32_t>(std::count(before.begin(), before.end(), '\n'));
    return start;
}

std::string describeLocation(SourceLocation location) {
    if (!location.known())
        return "text built at run time";
    if (isStartUp(location))
        return *location.file;
    return *location.file + ":" + std::to_string(location.line);
}

split::StatementList splitAt(std::string_view text, SourceLocation start) {
    if (!start.known())
        return split::splitStatements(text);
    try {
        return split::splitStatements(text);
    } catch (split::ParserError& error) {
        // The bare throw passes on this same exception object, so the fields set here reach the
        // handler. The line is where the text starts, not where the error lies.
        error.sourceName = *start.file;
        error.sourceLine = start.line;
        throw;
    }
}

std::vector<Text> splitTokensAt(const Text& text) {
    const SourceLocation start = originOf(text);
    std::vector<Text> tokens;
    split::StatementList statements = splitAt(text.view(), start);
    SourceLocation at = start;
    for (auto& token : statements.front()) {
        if (token.empty())
            continue;
        tokens.emplace_back(std::move(token));
        if (splitsLater(tokens.back().view()))
            noteOrigin(tokens.back(), at);
        at = locationAfter(at, tokens.back().view());
    }
    return tokens;
}

} // namespace brix::interp
