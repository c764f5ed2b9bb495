#include <vector>

#include "interp/engine.h"
#include "interp/failure.h"
#include "interp/origins.h"
#include "interp/trim.h"
#include "interp/warnings.h"
#include "split/splitter.h"
#include "value/convert.h"

namespace brix::interp {

using namespace value;

namespace {

std::vector<Text> splitTokens(const Text& text) { return splitTokensAt(text); }

NameId argumentNameFor(const Value& callee, size_t index) {
    const auto& names = callee.argNames().get();
    if (index < names.size())
        return intern(names[index]);
    return argumentName(index);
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

    Value callee = evaluate(prepared.callee, scope, BlockMode::Run);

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
            prepared.argumentsSplit = true;
        }
        for (size_t index = 0; index < prepared.arguments.size(); ++index) {
            Ref<Value> argument = Value::createCopy(evaluate(prepared.arguments[index], scope, BlockMode::Run));
            noteStale(*argument, 0);
            calleeScope.set(argumentNameFor(callee, index), std::move(argument));
        }
    }
    if (callee.isMethod)
        calleeScope.set(names::self, callee.owner() ? callee.owner() : Value::create());
    if (warningsEnabled) [[unlikely]]
        warnAboutCall(prepared, callee, calleeScope, scope);

    switch (callee.typeName) {
    case Tag::Func: {
        Text source = callee.text;
        RunResult result = run(prepareBlock(source), &calleeScope, nullptr);
        return std::move(result.returnValue);
    }
    case Tag::Scaffold:
        return instantiate(callee, std::move(calleeScope));
    case Tag::Cfunc:
        if (callee.native())
            return callee.native()(calleeScope);
        return Value();
    default:
        return Value();
    }
}

} // namespace brix::interp
