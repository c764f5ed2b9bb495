#include "interp/engine.h"

#include "interp/assignment.h"
#include "interp/before_statement.h"
#include "interp/call_frame.h"
#include "interp/failure.h"
#include "interp/frame.h"
#include "interp/run_code.h"
#include "interp/warnings.h"
#include "interp/statements.h"
#include "interp/trim.h"
#include "split/splitter.h"
#include "value/convert.h"
#include "value/gc.h"

namespace brix::interp {

using namespace value;

void setStatementBudget(uint64_t statements) {
    detail::statementBudget = statements;
    detail::statementsLeft = statements;
}

Frame::Frame(Scope* visible, Scope* definition, RunResult& runResult)
    : result(runResult), id(newRunId()), working_(visible ? visible->withBuiltinsInstalled() : Scope::withBuiltins()),
      definitions_(definition ? *definition : Scope()) {
    // Given one Scope as both, W holds all of N (with the builtins over it).
    viewIsWorking_ = definitions_.empty() || visible == definition;
}

Frame::Frame(Scope&& both, RunResult& runResult, BothScopes)
    : result(runResult), id(newRunId()), working_(both.withBuiltinsInstalled()), definitions_(std::move(both)) {}

Frame::Frame(Scope&& visible, RunResult& runResult, bool dropped)
    : result(runResult), id(newRunId()), working_(std::move(visible)), dropped_(dropped) {
    working_.installBuiltins();
}

Ref<Value> Frame::findOrCreate(NameId name) {
    if (Value* found = find(name))
        return Ref<Value>(found);
    Ref<Value> fresh = Value::create();
    if (dropped_) {
        // W and N never bind the same name here, and nothing tells them
        // apart: W takes the name, and the view (W itself, or built from it
        // later) with it.
        working_.addNew(name, fresh);
        if (viewValid_)
            view_.addNew(name, fresh);
        return fresh;
    }
    // Neither scope bound the name, so N and the lookup view simply gain it.
    if (viewValid_) {
        view_.addNew(name, fresh);
    } else if (viewIsWorking_) {
        // OPTIMIZATION: the view was W itself; now it is W with this one
        // name more. Expressions look names up through the frame, so it is
        // built only when something needs it as a Scope.
        viewIsWorking_ = false;
    }
    definitions_.addNew(name, fresh);
    return fresh;
}

void Frame::bind(NameId name, Ref<Value> value) {
    // Either way the new Value is what the lookup view sees under the name:
    // W's entries win there, and N's entry is only set when W lacks the name.
    if (viewValid_)
        view_.set(name, value);
    // A run whose scopes are dropped puts a new name into W (see findOrCreate).
    if (working_.find(name) || (dropped_ && !definitions_.find(name))) {
        working_.set(name, std::move(value));
    } else {
        definitions_.set(name, std::move(value));
        // N now binds a name W lacks: the view is layered from here on.
        viewIsWorking_ = false;
    }
}

const Scope& Frame::layeredView() const {
    if (!viewValid_) {
        view_ = Scope::layered(definitions_, working_);
        viewValid_ = true;
    }
    return view_;
}

namespace {

// Runs one statement of the frame's run; true when it ended the run.
inline bool runStatement(const PreparedStatement& statement, Frame& frame) {
    beforeStatement(frame);
    if (statement.kind == StatementKind::Empty)
        return false;
    StatementGuard guard(statement);
    executeStatement(statement, frame);
    guard.finished();
    return frame.result.ended;
}

[[gnu::always_inline]] inline void runStatements(const PreparedBlock& block, Frame& frame, size_t first = 0) {
    if (warningsEnabled) {
        const PreparedStatement* const end = block.statements.data() + block.statements.size();
        for (const PreparedStatement* next = block.statements.data() + first; next != end; ++next)
            if (runStatement(*next, frame))
                break;
        return;
    }
    // OPTIMIZATION: the statements worked out once (see RunCode).
    if (!block.runCode)
        block.runCode.reset(new RunCode(block));
    auto& steps = block.runCode->steps;
    for (auto step = steps.begin() + static_cast<std::ptrdiff_t>(first); step != steps.end(); ++step) {
        beforeStatement(frame);
        const PreparedStatement& statement = *step->statement;
        if (statement.kind == StatementKind::Empty)
            continue;
        StatementGuard guard(statement);
        if (step->run)
            step->run(*step, frame);
        else
            executeStatement(statement, frame);
        guard.finished();
        if (frame.result.ended)
            break;
    }
}

// Whether the statement, run now in the frame, may bind a name in the
// frame's scopes: a first assignment to a name, or a keyword that binds or
// runs text in the frame's own scopes.
bool mayBind(const PreparedStatement& statement, const Frame& frame) {
    if (statement.kind == StatementKind::Assignment)
        return !frame.find(statement.names[0]);
    return rebindsOrRunsText(statement);
}

} // namespace

RunResult run(const PreparedBlock& block, Scope* visible, Scope* definition) {
    checkStackDepth();
    RunResult result;
    Frame frame(visible, definition, result);
    runStatements(block, frame);
    // Write back W into the visible scope and N into the definition scope;
    // when both are the same Scope it ends up holding N. The frame ends
    // here, so its scopes are moved out, not copied.
    if (visible && definition && visible == definition) {
        *definition = std::move(frame.definitions());
    } else {
        if (visible)
            *visible = std::move(frame.working());
        if (definition)
            *definition = std::move(frame.definitions());
    }
    return result;
}

void runCompareBody(const PreparedBlock& block, Frame& frame) {
    // OPTIMIZATION: the body's own run would start with the block scope as
    // W, the builtins put in, and N empty. While this frame's N is empty and
    // its W holds no entry of its own under a builtin's name, that is this
    // frame's W, entry for entry: statements that bind nothing read and
    // change the same Values there, and an "end" ends both runs alike. So
    // the body runs in this frame until a statement may bind a name, and
    // only from there in a frame of its own, which then starts exactly as
    // the body's run would have (nothing was bound before).
    const Scope& working = frame.working();
    if (frame.definitions().empty() && working.includesBuiltins() && !working.hasOwnBuiltinEntries()) {
        checkStackDepth();
        const auto& statements = block.statements;
        size_t index = 0;
        for (; index < statements.size(); ++index) {
            if (mayBind(statements[index], frame))
                break;
            if (runStatement(statements[index], frame))
                return;
        }
        if (index == statements.size())
            return;
        RunResult result;
        Frame body(frame.blockScope(), result, true);
        runStatements(block, body, index);
        if (result.ended)
            passOnEnd(frame, result);
        return;
    }
    RunResult result = runDropping(block, frame.blockScope());
    if (result.ended)
        passOnEnd(frame, result);
}

RunResult runDropping(const PreparedBlock& block, Scope&& visible) {
    checkStackDepth();
    RunResult result;
    Frame frame(std::move(visible), result, true);
    runStatements(block, frame);
    return result;
}

BodyRuns::BodyRuns(Scope&& block, Both) : frame_(std::move(block), result_, Frame::BothScopes{}) {}

BodyRuns::BodyRuns(Scope&& block, Working) : frame_(std::move(block), result_) {}

RunResult& BodyRuns::runBoth(const PreparedBlock& block) {
    checkStackDepth();
    if (started_) {
        // As a fresh run given N as both scopes. When the last run bound
        // nothing, W still shares N's storage and is that already.
        const Scope& working = frame_.working_;
        const Scope& definitions = frame_.definitions_;
        if (!working.sharesEntriesWith(definitions) || !working.includesBuiltins() ||
            definitions.hasOwnBuiltinEntries())
            frame_.working_ = definitions.withBuiltinsInstalled();
        frame_.restart(true);
    }
    started_ = true;
    runStatements(block, frame_);
    return result_;
}

RunResult& BodyRuns::runWith(const PreparedBlock& block, NameId name, Ref<Value> value) {
    checkStackDepth();
    // As a fresh run taking W over, with the name bound first; N starts empty.
    frame_.working_.set(name, std::move(value));
    if (started_) {
        frame_.definitions_ = Scope();
        frame_.restart(true);
    }
    frame_.working_.installBuiltins();
    started_ = true;
    runStatements(block, frame_);
    return result_;
}

RunResult runText(const Text& text, Scope* visible, Scope* definition) {
    // "exec" and "also" nest like calls.
    CallDepthGuard depth;
    // Keep the text (and so its prepared form) alive for the whole run.
    Text keep = text;
    return run(prepareProgram(keep), visible, definition);
}

void executeStatement(const PreparedStatement& statement, Frame& frame) {
    switch (statement.kind) {
    case StatementKind::Empty:
        return;
    case StatementKind::Keyword:
        executeKeyword(statement, frame);
        return;
    case StatementKind::Call: {
        // The result is discarded; further tokens are ignored. The call
        // binds nothing in the scope it is given (its callee works on a copy),
        // so the view itself serves, looked up through the frame.
        call(statement.tokens[0], statement.preparedCall, frame);
        return;
    }
    case StatementKind::BracketStore: {
        if (statement.tokens.size() < 3)
            fail("a bracket store needs a target, an operator and a value");
        bracketStore(statement, frame.lookupView());
        return;
    }
    case StatementKind::PathAssignment:
        executePathAssignment(statement, frame);
        return;
    case StatementKind::Assignment: {
        Ref<Value> target = frame.findOrCreate(statement.names[0], statement.target);
        assignTail(statement, namesOf(frame), *target, frame.id);
        return;
    }
    }
}

} // namespace brix::interp
