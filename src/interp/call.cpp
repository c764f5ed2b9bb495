#include <array>
#include <vector>

#include "interp/engine.h"
#include "interp/failure.h"
#include "interp/origins.h"
#include "interp/prepared.h"
#include "interp/trim.h"
#include "interp/warnings.h"
#include "split/splitter.h"
#include "value/convert.h"

namespace brix::interp {

using namespace value;

namespace {

std::vector<Text> splitTokens(const Text& text) { return splitTokensAt(text); }

NameId argumentNameFor(const std::vector<std::string>& names, size_t index) {
    if (index < names.size())
        return intern(names[index]);
    // The first few argument names are looked up on every call.
    static const std::array<NameId, 8> first = [] {
        std::array<NameId, 8> ids{};
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = argumentName(i);
        return ids;
    }();
    return index < first.size() ? first[index] : argumentName(index);
}

// The call once its callee is known: `callee` for its type and method
// binding, read before anything runs; `owner`, `source` and `argNames` as
// they were when the callee was evaluated.
Value callWith(PreparedCall& prepared, const Scope& scope, const Value& callee, const Ref<Value>& owner,
               const Text& source, const std::vector<std::string>& argNames) {
    const Tag type = callee.typeName;
    const bool isMethod = callee.isMethod;
    const BuiltinFn native = callee.native();

    // The caller's entries come first and the arguments replace them. Taking
    // the caller's entries before the arguments are evaluated gives the same
    // scope: evaluating an argument never rebinds a name of `scope` (calls
    // and blocks run in copies of it), it can only change shared Values.
    Scope calleeScope;
    if (prepared.hasVariableList) {
        if (!prepared.variableListSplit) {
            for (const Text& name : splitTokens(prepared.variableListText))
                prepared.variableList.push_back(intern(name.view()));
            prepared.variableListSplit = true;
        }
        for (NameId name : prepared.variableList)
            if (Value* found = scope.find(name))
                calleeScope.set(name, Ref<Value>(found));
    } else {
        scope.compact();
        calleeScope = scope;
    }
    if (prepared.hasArguments) {
        if (!prepared.argumentsSplit) {
            prepared.arguments = splitTokens(prepared.argumentText);
            prepared.argumentForms.assign(prepared.arguments.size(), nullptr);
            prepared.argumentsSplit = true;
        }
        for (size_t index = 0; index < prepared.arguments.size(); ++index) {
            // Prepared when first evaluated, as evaluate would; kept here so
            // later calls go straight to it.
            const PreparedExpression*& form = prepared.argumentForms[index];
            if (!form)
                form = &prepareExpression(prepared.arguments[index]);
            // A literal or variable is copied once, straight into the new Value.
            const Value* lone = peekLoneOperand(*form, scope);
            Ref<Value> argument;
            int64_t quick;
            if (lone) {
                argument = Value::createCopy(*lone);
            } else if (evaluateInteger(*form, scope, quick)) {
                // An integer computed in place (OPTIMIZATION) is the fresh
                // integer evaluating would give, made straight on the heap.
                argument = Value::create();
                argument->typeName = Tag::Integer;
                argument->intValue = quick;
            } else {
                argument = Value::createCopy(evaluate(*form, scope, BlockMode::Run));
            }
            noteStale(*argument, 0);
            calleeScope.set(argumentNameFor(argNames, index), std::move(argument));
        }
    }
    if (isMethod)
        calleeScope.set(names::self, owner ? owner : Value::create());
    if (warningsEnabled) [[unlikely]]
        warnAboutCall(prepared, callee, calleeScope, scope);

    switch (type) {
    case Tag::Func: {
        RunResult result = runDropping(prepareBlock(source), std::move(calleeScope));
        return std::move(result.returnValue);
    }
    case Tag::Scaffold:
        return instantiate(callee, std::move(calleeScope));
    case Tag::Cfunc:
        if (native)
            return native(calleeScope);
        return Value();
    default:
        return Value();
    }
}

} // namespace

Value call(const Text& token, const Scope& scope) {
    if (token.empty() || token[0] != '$')
        return Value();
    checkStackDepth();
    CallDepthGuard depth;
    Text keep = token;
    PreparedCall& prepared = prepareCall(keep);
    // Keep the prepared call alive even if the text it hangs on goes away.
    Ref<TextAnnotation> hold(&prepared);

    // What the call reads of the callee is taken when the callee is
    // evaluated: an argument or the body may change the Value a name holds.
    // For a function or builtin named by a variable or read as an attribute
    // (OPTIMIZATION) only those parts are copied; anything else is evaluated
    // into a copy as a whole.
    const Value* named = peekLoneOperand(prepared.callee, scope);
    if (named && (named->is(Tag::Func) || named->is(Tag::Cfunc))) {
        // An argument may drop the object an attribute belongs to: the
        // Value stays readable for the whole call.
        Ref<Value> keepNamed(const_cast<Value*>(named));
        Ref<Value> owner = named->owner();
        Text source = named->text;
        Cow<std::vector<std::string>> argNames = named->argNames();
        return callWith(prepared, scope, *named, owner, source, argNames.get());
    }
    Value callee = evaluate(prepared.callee, scope, BlockMode::Run);
    return callWith(prepared, scope, callee, callee.owner(), callee.text, callee.argNames().get());
}

} // namespace brix::interp
