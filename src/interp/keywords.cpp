#include <filesystem>

#include "fs/file_builtins.h"

#include "interp/engine.h"
#include "interp/failure.h"
#include "interp/origins.h"
#include "interp/statements.h"
#include "interp/trim.h"
#include "value/convert.h"
#include "value/operators.h"
#include "value/output.h"

namespace brix::interp {

using namespace value;

namespace {

const Text& token(const PreparedStatement& statement, size_t index, const char* keyword) {
    if (index >= statement.tokens.size())
        fail(std::string("\"") + keyword + "\" needs more tokens");
    return statement.tokens[index];
}

Ref<Value> boundName(const PreparedStatement& statement, Frame& frame, const char* keyword) {
    token(statement, 0, keyword);
    Value* found = frame.find(statement.names[0]);
    if (!found)
        fail(std::string("\"") + keyword + "\": no variable named \"" + statement.tokens[0].str() + "\"");
    return Ref<Value>(found);
}

// Expressions look their names up through the frame: its lookup view,
// without building it.
Value evaluateIn(Frame& frame, const Text& text) { return evaluate(text, frame, BlockMode::Run); }

// asInteger of evaluating the text in `names`, without a Value when the
// expression allows.
template <class Names> int64_t integerIn(const Names& names, const Text& text) {
    int64_t quick;
    if (evaluateInteger(text, names, quick))
        return quick;
    return asInteger(evaluate(text, names, BlockMode::Run));
}

// A loop body's prepared form: prepared when the body first runs (a body
// that never runs is never split), then held for the rest of the loop.
class LoopBody {
public:
    explicit LoopBody(const Text& text) : text_(text) {}
    const PreparedBlock& prepared() {
        if (!held_)
            held_ = Ref<TextAnnotation>(const_cast<PreparedBlock*>(&prepareBlock(text_)));
        return *static_cast<const PreparedBlock*>(held_.get());
    }

private:
    const Text& text_;
    Ref<TextAnnotation> held_;
};

size_t checkedPosition(int64_t position, size_t length, const char* keyword) {
    if (position < 0 || static_cast<uint64_t>(position) >= length)
        fail(std::string("\"") + keyword + "\": position " + std::to_string(position) + " is outside 0 to " +
             std::to_string(static_cast<int64_t>(length) - 1));
    return static_cast<size_t>(position);
}

void executeEnd(const PreparedStatement& statement, Frame& frame) {
    if (!statement.tokens.empty()) {
        Value& returned = frame.result.returnValue;
        int64_t quick;
        // OPTIMIZATION: an integer computed in place gives the return value
        // a fresh integer would; the value a run starts with is one already.
        if (evaluateInteger(statement.tokens[0], frame, quick) && returned.isPlainInteger())
            returned.intValue = quick;
        else
            returned = evaluateIn(frame, statement.tokens[0]);
    }
    frame.result.ended = true;
}

void executeCompare(const PreparedStatement& statement, Frame& frame) {
    const Text& body = token(statement, 1, "compare");
    if (integerIn(frame, token(statement, 0, "compare")) == 0)
        return;
    runCompareBody(prepareBlock(body), frame);
}

void executeEach(const PreparedStatement& statement, Frame& frame) {
    LoopBody loopBody(token(statement, 1, "each"));
    Value collection = evaluateIn(frame, token(statement, 0, "each"));
    Scope block = frame.blockScope();
    // Every iteration's run starts from a copy of B: folded once here, those
    // copies share one base instead of each folding its own.
    block.compact();
    if (collection.is(Tag::String)) {
        Text text = collection.text;
        BodyRuns runs(std::move(block), BodyRuns::Working{});
        for (char byte : text.str()) {
            RunResult& result = runs.runWith(loopBody.prepared(), names::element,
                                             Value::createCopy(Value::string(std::string(1, byte))));
            if (result.ended) {
                passOnEnd(frame, result);
                return;
            }
        }
        return;
    }
    // The very element Values, so that assigning to "element" changes the
    // list. An element kept as a plain integer gets its Value only while the
    // body runs with it, and goes back to being an integer when nothing else
    // took hold of it, so a loop over a long list of numbers does not leave
    // a Value behind for each of them. Such a Value, once given back, serves
    // for a later element: nothing could tell it from a new one.
    ItemList elements = collection.items;
    if (elements.empty())
        return;
    Ref<Value> spare;
    size_t index = 0;
    {
        BodyRuns runs(std::move(block), BodyRuns::Working{});
        for (; index < elements.size(); ++index) {
            RunResult& result =
                runs.runWith(loopBody.prepared(), names::element, Ref<Value>(elements.take(index, spare)));
            if (index > 0)
                spare = elements.slotAt(index - 1).unboxIfUnshared();
            if (result.ended) {
                passOnEnd(frame, result);
                break;
            }
        }
    }
    // The runs are over and hold the last element no more.
    elements.slotAt(index < elements.size() ? index : elements.size() - 1).unboxIfUnshared();
}

void executeUntil(const PreparedStatement& statement, Frame& frame) {
    const Text& condition = token(statement, 0, "until");
    LoopBody loopBody(token(statement, 1, "until"));
    Scope block = frame.blockScope();
    block.compact(); // as in "each"
    BodyRuns runs(std::move(block), BodyRuns::Both{});
    // The body runs in scopes of its own, so the frame's lookup view stays
    // as it is for the whole loop: the condition reads it, built once.
    const Scope& names = frame.lookupView();
    // The condition's prepared form, once its first evaluation made it.
    Ref<TextAnnotation> prepared;
    while (true) {
        int64_t holds;
        if (!prepared) {
            holds = integerIn(names, condition);
            prepared = Ref<TextAnnotation>(condition.annotation(AnnotationKind::Expression));
        } else {
            const auto& expression = *static_cast<const PreparedExpression*>(prepared.get());
            if (!evaluateInteger(expression, names, holds))
                holds = asInteger(evaluate(expression, names, BlockMode::Run));
        }
        if (holds == 0)
            break;
        RunResult& result = runs.runBoth(loopBody.prepared());
        if (result.ended) {
            passOnEnd(frame, result);
            return;
        }
    }
}

void executeList(const PreparedStatement& statement, Frame& frame) {
    token(statement, 0, "list");
    frame.bind(statement.names[0], Value::createCopy(Value::list()));
}

void executeAdd(const PreparedStatement& statement, Frame& frame) {
    Ref<Value> target = boundName(statement, frame, "add");
    const Text& itemText = token(statement, 1, "add");
    int64_t quick;
    if (evaluateInteger(itemText, frame, quick)) {
        // OPTIMIZATION: an integer computed in place goes straight into its
        // slot, which is what storing a copy of the fresh integer gives.
        target->items.append(ListSlot::integer(quick));
    } else {
        ListSlot element = ListSlot::copyOf(evaluateIn(frame, itemText));
        if (Value* held = element.held())
            noteStale(*held, 0);
        target->items.append(std::move(element));
    }
    noteStale(*target, frame.id);
}

void executeIndex(const PreparedStatement& statement, Frame& frame) {
    Ref<Value> target = boundName(statement, frame, "index");
    const Text& position = token(statement, 1, "index");
    token(statement, 2, "index");
    if (target->is(Tag::List)) {
        int64_t n = integerIn(frame, position);
        size_t at = checkedPosition(n, target->items.size(), "index");
        frame.bind(statement.names[2], Ref<Value>(target->items[at]));
        return;
    }
    int64_t n = integerIn(frame, position);
    size_t at = checkedPosition(n, target->text.size(), "index");
    frame.bind(statement.names[2], Value::createCopy(Value::string(std::string(1, target->text[at]))));
}

void executeWhere(const PreparedStatement& statement, Frame& frame) {
    Ref<Value> target = boundName(statement, frame, "where");
    Value wanted = evaluateIn(frame, token(statement, 1, "where"));
    token(statement, 2, "where");
    int64_t position = -1;
    ItemList elements = target->items;
    Value scratch;
    for (size_t index = 0; index < elements.size(); ++index) {
        // Two integers are equal exactly when their numbers are: a number
        // kept in place needs no stand-in Value to be compared.
        const ListSlot& slot = elements.slot(index);
        const bool equal = wanted.is(Tag::Integer) && slot.isInteger()
                               ? slot.integerValue() == wanted.intValue
                               : valuesEqual(elements.view(index, scratch), wanted);
        if (equal) {
            position = static_cast<int64_t>(index);
            break;
        }
    }
    frame.bind(statement.names[2], Value::createCopy(Value::integer(position)));
}

void executeRemove(const PreparedStatement& statement, Frame& frame) {
    Ref<Value> target = boundName(statement, frame, "remove");
    int64_t n = integerIn(frame, token(statement, 1, "remove"));
    size_t at = checkedPosition(n, target->items.size(), "remove");
    auto& elements = target->items.mutate();
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(at));
}

void executeDelete(const PreparedStatement& statement, Frame& frame) {
    boundName(statement, frame, "delete")->reset();
}

void runTextAsGiven(const Text& text, Scope* visible, Scope* definition) { runText(text, visible, definition); }

ExecRunner execRunner = runTextAsGiven;

void executeExec(const PreparedStatement& statement, Frame& frame) {
    Text text(render(evaluateIn(frame, token(statement, 0, "exec"))));
    execRunner(text, &frame.working(), &frame.definitions());
    frame.scopesChanged();
}

void executeAlso(const PreparedStatement& statement, Frame& frame) {
    std::string file = render(evaluateIn(frame, token(statement, 0, "also"))) + ".BRIX";
    std::string library = "lib/" + file;
    // A name with a NUL byte names no file: nothing can be opened under it.
    bool usable = file.find('\0') == std::string::npos;
    std::string path = usable && std::filesystem::exists(library) ? library : file;

    runText(loadedFileText(path, loadProgramText(usable ? fs::readWholeFile(path) : std::string())),
            &frame.working(), &frame.definitions());
    frame.scopesChanged();
}

} // namespace

void setExecRunner(ExecRunner runner) { execRunner = runner ? runner : runTextAsGiven; }

std::string loadProgramText(std::string_view data) {
    output::write("reading file...");
    output::lineEnd();
    std::string text;
    size_t start = 0;
    for (size_t number = 0; start < data.size(); ++number) {
        size_t end = data.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended)
            end = data.size();
        std::string_view line(data.data() + start, end - start);
        // Only a carriage return before a line feed goes; one at the very
        // end of a file without a final line feed is part of the line.
        if (ended && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        output::write("line " + std::to_string(number) + "\r");
        text += line;
        text.push_back('\n');
        start = ended ? end + 1 : end;
    }
    output::lineEnd();
    output::write("OK.");
    output::lineEnd();
    return text;
}

void executeKeyword(const PreparedStatement& statement, Frame& frame) {
    switch (statement.keyword) {
    case Keyword::Compare: return executeCompare(statement, frame);
    case Keyword::Each: return executeEach(statement, frame);
    case Keyword::Until: return executeUntil(statement, frame);
    case Keyword::End: return executeEnd(statement, frame);
    case Keyword::Add: return executeAdd(statement, frame);
    case Keyword::Remove: return executeRemove(statement, frame);
    case Keyword::List: return executeList(statement, frame);
    case Keyword::Where: return executeWhere(statement, frame);
    case Keyword::Index: return executeIndex(statement, frame);
    case Keyword::Exec: return executeExec(statement, frame);
    case Keyword::Also: return executeAlso(statement, frame);
    case Keyword::Class: return executeClass(statement, frame);
    case Keyword::Delete: return executeDelete(statement, frame);
    }
}

} // namespace brix::interp
