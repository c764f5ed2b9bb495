#include <array>
#include <type_traits>
#include <vector>

#include "interp/call_frame.h"
#include "interp/engine.h"
#include "interp/failure.h"
#include "interp/frame.h"
#include "interp/objects.h"
#include "interp/before_statement.h"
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

[[gnu::always_inline]] inline NameId argumentNameFor(const std::vector<std::string>& names, size_t index) {
    if (index < names.size())
        return intern(names[index]);
    // "arg0" to "arg4" are interned first, as the ids 0 to 4.
    static_assert(names::arg0 == 0 && names::arg4 == 4);
    return index <= names::arg4 ? static_cast<NameId>(index) : argumentName(index);
}

inline const Scope& scopeOf(const Scope& scope) { return scope; }
inline const Scope& scopeOf(const CallFrame& frame) { return frame.scope(); }
inline const Scope& scopeOf(const Frame& frame) { return frame.lookupView(); }

// The prepared form of one argument expression: prepared when first
// evaluated, as evaluate would; kept by the call so later calls go straight
// to it.
inline const PreparedExpression& argumentForm(PreparedCall& prepared, size_t index) {
    const PreparedExpression*& form = prepared.argumentForms[index];
    if (!form)
        form = &prepareExpression(prepared.arguments[index]);
    return *form;
}

// The argument Value of one argument expression, evaluated in the caller's names.
template <class Names>
[[gnu::always_inline]] inline Ref<Value> argumentValue(PreparedCall& prepared, size_t index, const Names& names) {
    const PreparedExpression* form = &argumentForm(prepared, index);
    // A literal or variable is copied once, straight into the new Value.
    const Value* lone = peekLoneOperand(*form, names);
    Ref<Value> argument;
    int64_t quick;
    if (lone) {
        // A copy of a plain integer is a fresh plain integer.
        argument = lone->isPlainInteger() ? CallFrame::integerArgument(lone->intValue) : Value::createCopy(*lone);
    } else if (evaluateInteger(*form, names, quick)) {
        // An integer computed in place (OPTIMIZATION) is the fresh
        // integer evaluating would give, made straight on the heap.
        argument = CallFrame::integerArgument(quick);
    } else {
        argument = Value::createCopy(evaluate(*form, names, BlockMode::Run));
    }
    noteStale(*argument, 0);
    return argument;
}

void splitArguments(PreparedCall& prepared) {
    if (!prepared.argumentsSplit) {
        prepared.arguments = splitTokens(prepared.argumentText);
        prepared.argumentCount = static_cast<uint32_t>(prepared.arguments.size());
        prepared.argumentForms.assign(prepared.argumentCount, nullptr);
        prepared.argumentIntegers.assign(prepared.argumentCount, FrameInteger());
        prepared.argumentRunIntegers.assign(prepared.argumentCount, RunInteger());
        prepared.argumentsSplit = true;
    }
}

// The arguments of one call, evaluated before the callee scope is built;
// most calls have a few, kept here without a heap allocation.
class ArgumentValues {
public:
    void add(Ref<Value> value) {
        if (count_ < inlineRoom)
            inline_[count_] = std::move(value);
        else
            more_.push_back(std::move(value));
        ++count_;
    }
    // A fresh plain integer. OPTIMIZATION: one of the first few is kept as
    // a number until its Value is needed (take); nothing can tell.
    void addInteger(int64_t number) {
        if (count_ < inlineRoom)
            numbers_[count_++] = number;
        else
            add(CallFrame::integerArgument(number));
    }
    size_t size() const { return count_; }
    Ref<Value>& operator[](size_t index) {
        if (index < inlineRoom && !inline_[index])
            inline_[index] = CallFrame::integerArgument(numbers_[index]);
        return index < inlineRoom ? inline_[index] : more_[index - inlineRoom];
    }
    // The argument as a plan reads it, without making a Value for a number.
    PlanArgument forPlan(size_t index) {
        if (index < inlineRoom && !inline_[index])
            return {nullptr, numbers_[index]};
        return {(*this)[index].get(), 0};
    }

private:
    static constexpr size_t inlineRoom = 4;
    Ref<Value> inline_[inlineRoom];
    int64_t numbers_[inlineRoom] = {};
    std::vector<Ref<Value>> more_;
    size_t count_ = 0;
};

// A function body in its call frame, once the arguments are bound: "self"
// too for a method. Its result goes straight into `into`, a temporary no
// BRIX code can see (the caller's, or the call's own).
[[gnu::always_inline]] inline void runBody(const PreparedBlock& block, CallFrame& frame, bool isMethod,
                                            const Ref<Value>& owner, Value& into) {
    if (isMethod)
        frame.bind(names::self, owner ? owner : Value::create());
    runInFrame(block, frame, into);
}

// A function's call before its body is prepared: the arguments are
// evaluated first, then the body is prepared, as a call does it, and runs in
// a frame or in a scope built then. The callee scope is the caller's entries
// with the arguments over them; building it after evaluating them gives the
// same scope, since evaluating an argument never rebinds a name of the
// caller (calls and blocks run in copies of its scope), it can only change
// shared Values.
template <class Names>
void callFirstTime(PreparedCall& prepared, const Names& caller, const Text& source, bool isMethod,
                   const Ref<Value>& owner, const std::vector<std::string>& argNames, Value& into) {
    ArgumentValues arguments;
    if (prepared.hasArguments) {
        splitArguments(prepared);
        for (size_t index = 0; index < prepared.arguments.size(); ++index)
            arguments.add(argumentValue(prepared, index, caller));
    }
    const PreparedBlock& block = prepareBlock(source);
    if (block.rebindsNothing) {
        CallFrame frame(&caller);
        for (size_t index = 0; index < arguments.size(); ++index)
            frame.bindArgument(argumentNameFor(argNames, index), std::move(arguments[index]), argNames.empty());
        runBody(block, frame, isMethod, owner, into);
        return;
    }
    const Scope& scope = scopeOf(caller);
    scope.compact();
    Scope calleeScope = scope;
    for (size_t index = 0; index < arguments.size(); ++index)
        calleeScope.set(argumentNameFor(argNames, index), std::move(arguments[index]));
    if (isMethod)
        calleeScope.set(names::self, owner ? owner : Value::create());
    RunResult result = runDropping(block, std::move(calleeScope));
    into = std::move(result.returnValue);
}

// The integer code of one argument for calls made in call frames or runs,
// worked out when first needed.
template <class Names>
[[gnu::always_inline]] inline IntegerCode<Names>& argumentIntegerCode(PreparedCall& prepared, size_t index,
                                                                      const PreparedExpression& form) {
    IntegerCode<Names>* codes;
    if constexpr (std::is_same_v<Names, CallFrame>)
        codes = prepared.argumentIntegers.data();
    else
        codes = prepared.argumentRunIntegers.data();
    IntegerCode<Names>& code = codes[index];
    if (!code.run)
        code = integerCodeOf<Names>(form);
    return code;
}

// A call of a function whose prepared body rebinds no name, without a
// variable list: the arguments go straight into its call frame.
template <class Names>
[[gnu::always_inline]] inline void callInFrame(PreparedCall& prepared, const Names& caller, const PreparedBlock& body,
                                               bool isMethod, const Ref<Value>& owner,
                                               const std::vector<std::string>& argNames, Value& into) {
    CallFrame frame(&caller);
    if (prepared.hasArguments) {
        splitArguments(prepared);
        for (uint32_t index = 0; index < prepared.argumentCount; ++index) {
            // An argument that is a plain integer, computed without running
            // code, is the fresh integer copying it would give.
            const PreparedExpression& form = argumentForm(prepared, index);
            int64_t number;
            bool isInteger;
            if constexpr (std::is_same_v<Names, CallFrame> || std::is_same_v<Names, Frame>) {
                // In a call frame or a run, by the argument's integer code
                // (IntegerCode).
                IntegerCode<Names>& code = argumentIntegerCode<Names>(prepared, index, form);
                isInteger = code.run(code, caller, number);
            } else {
                isInteger = evaluateInteger(form, caller, number);
            }
            if (isInteger) {
                frame.bindIntegerArgument(argumentNameFor(argNames, index), number, argNames.empty());
            } else if (const Operand* inner = form.loneCall()) {
                // OPTIMIZATION: the result of a call is a fresh Value the
                // argument takes over; a plain integer stays a number.
                Value result;
                callInto(inner->token, inner->preparedCall, caller, result);
                if (result.isPlainInteger()) {
                    frame.bindIntegerArgument(argumentNameFor(argNames, index), result.intValue, argNames.empty());
                } else {
                    Ref<Value> argument = Value::createCopy(std::move(result));
                    noteStale(*argument, 0);
                    frame.bindArgument(argumentNameFor(argNames, index), std::move(argument), argNames.empty());
                }
            } else {
                frame.bindArgument(argumentNameFor(argNames, index), argumentValue(prepared, index, caller),
                                   argNames.empty());
            }
        }
    }
    runBody(body, frame, isMethod, owner, into);
}

// The call once its callee is known: `callee` for its type and method
// binding, read before anything runs; `owner`, `source` and `argNames` as
// they were when the callee was evaluated.
template <class Names>
void callWith(PreparedCall& prepared, const Names& caller, const Value& callee, const Ref<Value>& owner,
              const Text& source, const std::vector<std::string>& argNames, Value& into) {
    const Tag type = callee.typeName;
    const bool isMethod = callee.isMethod;
    const BuiltinFn native = callee.native();

    // OPTIMIZATION: a function whose body rebinds no name, called without a
    // variable list, runs in a call frame: its scope is looked up through,
    // not built (see CallFrame). A body prepared by an earlier call is known
    // at once, and the arguments go straight into the frame; before that,
    // callFirstTime finds out. A body that rebinds names gets its scope
    // built below.
    if (type == Tag::Func && !prepared.hasVariableList && !warningsEnabled) {
        const auto* known = static_cast<const PreparedBlock*>(source.annotation(AnnotationKind::Block));
        if (known && known->rebindsNothing) {
            callInFrame(prepared, caller, *known, isMethod, owner, argNames, into);
            return;
        }
        if (!known) {
            callFirstTime(prepared, caller, source, isMethod, owner, argNames, into);
            return;
        }
    }

    const Scope& scope = scopeOf(caller);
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
    // The caller's entries come first and the arguments replace them.
    if (prepared.hasArguments) {
        splitArguments(prepared);
        for (size_t index = 0; index < prepared.arguments.size(); ++index)
            calleeScope.set(argumentNameFor(argNames, index), argumentValue(prepared, index, caller));
    }
    if (isMethod)
        calleeScope.set(names::self, owner ? owner : Value::create());
    if (warningsEnabled) [[unlikely]]
        warnAboutCall(prepared, callee, calleeScope, scope);

    switch (type) {
    case Tag::Func: {
        RunResult result = runDropping(prepareBlock(source), std::move(calleeScope));
        into = std::move(result.returnValue);
        return;
    }
    case Tag::Scaffold:
        into = instantiate(callee, std::move(calleeScope));
        return;
    case Tag::Cfunc:
        into = native ? native(calleeScope) : Value();
        return;
    default:
        into = Value();
        return;
    }
}

// OPTIMIZATION: a builtin that reads nothing but its first few arguments
// (`nativeReads`) is handed a scope of the call's arguments alone, not a
// copy of the caller's view. It cannot tell the two apart: every argument
// it reads is one the call binds, or one the caller's view does not bind
// either, so that it is missing from both. Null when the call does not fit;
// nothing has run then.
template <class Names> BuiltinFn builtinOnArguments(PreparedCall& prepared, const Names& caller, const Value& callee) {
    const int reads = callee.nativeReads();
    if (reads < 0 || prepared.hasVariableList || warningsEnabled)
        return nullptr;
    if (const Cow<std::vector<std::string>>& names = callee.argNames(); !names.isEmptyBox() && !names.get().empty())
        return nullptr;
    if (prepared.hasArguments)
        splitArguments(prepared);
    static const std::vector<std::string> none;
    for (size_t index = prepared.hasArguments ? prepared.arguments.size() : 0; index < size_t(reads); ++index)
        if (caller.find(argumentNameFor(none, index)))
            return nullptr;
    return callee.native();
}

// A builtin of one argument given exactly one: its argument is looked at in
// place, or computed, and handed over without a scope. The builtin runs no
// BRIX code, so nothing can change that argument while it reads it.
template <class Names>
Value callUnaryBuiltin(PreparedCall& prepared, const Names& caller, UnaryBuiltinFn unary) {
    const PreparedExpression& form = argumentForm(prepared, 0);
    if (const Value* lone = peekLoneOperand(form, caller))
        return unary(*lone);
    int64_t quick;
    if (evaluateInteger(form, caller, quick))
        return unary(Value::integer(quick));
    return unary(evaluate(form, caller, BlockMode::Run));
}

template <class Names> Value callBuiltinOnArguments(PreparedCall& prepared, const Names& caller, BuiltinFn native) {
    static const std::vector<std::string> none;
    Scope arguments;
    if (prepared.hasArguments)
        for (size_t index = 0; index < prepared.arguments.size(); ++index)
            arguments.addNew(argumentNameFor(none, index), argumentValue(prepared, index, caller));
    return native(std::move(arguments));
}

// A class or object called by name, when its body has a plan: the callee
// is read (a copy, as evaluating it gives) and the arguments evaluated, then
// the object is made by the plan if the call fits it, else by running the
// body in the scope callWith would build. Building it after evaluating the
// arguments gives the same scope (see callFirstTime).
template <class Names> Value instantiateNamed(PreparedCall& prepared, const Names& caller, const Value& named) {
    const Value callee = named;
    ArgumentValues arguments;
    if (prepared.hasArguments) {
        splitArguments(prepared);
        for (uint32_t index = 0; index < prepared.argumentCount; ++index) {
            if constexpr (std::is_same_v<Names, CallFrame> || std::is_same_v<Names, Frame>) {
                // A plain integer computed without running code, by the
                // argument's integer code (warnings are off here), is the
                // fresh integer argumentValue would make.
                const PreparedExpression& form = argumentForm(prepared, index);
                IntegerCode<Names>& code = argumentIntegerCode<Names>(prepared, index, form);
                int64_t number;
                if (code.run(code, caller, number)) {
                    arguments.addInteger(number);
                    continue;
                }
            }
            arguments.add(argumentValue(prepared, index, caller));
        }
    }
    if (const FoundPlan found = findClassPlan(callee);
        found.plan && !detail::anyStale() && arguments.size() >= found.plan->argumentsRead) {
        // OPTIMIZATION: a run's names that did not include the plan's keep
        // not including them while W and N keep their versions.
        bool fits = false;
        if constexpr (std::is_same_v<Names, Frame>)
            fits = prepared.fittedPlanBody.get() == found.body && caller.namesKept(prepared.fittedNames);
        if (!fits) {
            fits = true;
            for (const ClassPlanEntry& entry : found.plan->entries)
                if (caller.find(entry.name)) {
                    fits = false;
                    break;
                }
            if constexpr (std::is_same_v<Names, Frame>)
                if (fits) {
                    prepared.fittedPlanBody = Ref<TextAnnotation>(const_cast<TextAnnotation*>(found.body));
                    caller.stampNames(prepared.fittedNames);
                }
        }
        if (fits) {
            PlanArgument read[ClassPlan::maxArguments];
            for (uint32_t index = 0; index < found.plan->argumentsRead; ++index)
                read[index] = arguments.forPlan(index);
            return instantiateByPlan(callee, found, read);
        }
    }
    static const std::vector<std::string> none;
    const Scope& scope = scopeOf(caller);
    scope.compact();
    Scope calleeScope = scope;
    for (size_t index = 0; index < arguments.size(); ++index)
        calleeScope.set(argumentNameFor(none, index), std::move(arguments[index]));
    if (callee.isMethod)
        calleeScope.set(names::self, callee.owner() ? callee.owner() : Value::create());
    return instantiate(callee, std::move(calleeScope));
}

// The call once its token is prepared; the caller has counted its depth.
// The result goes into `into`, a temporary no BRIX code can see: a body run
// in a call frame writes its "end" value there as it runs.
template <class Names> void callPrepared(PreparedCall& prepared, const Names& scope, Value& into) {
    // What the call reads of the callee is taken when the callee is
    // evaluated: an argument or the body may change the Value a name holds.
    // For a function or builtin named by a variable or read as an attribute
    // (OPTIMIZATION) only those parts are copied; anything else is evaluated
    // into a copy as a whole.
    const Value* named = peekLoneOperand(prepared.callee, scope);
    if (named && named->is(Tag::Func) && !prepared.hasVariableList && !warningsEnabled) {
        // OPTIMIZATION: a function whose body is prepared and rebinds no
        // name runs in a call frame (see callWith); of the callee, the frame
        // needs only that body, the owner of a method and the argument
        // names, so only those are kept for the call.
        if (const auto* known = static_cast<const PreparedBlock*>(named->text.annotation(AnnotationKind::Block));
            known && known->rebindsNothing) {
            Ref<TextAnnotation> body(const_cast<PreparedBlock*>(known));
            const bool isMethod = named->isMethod;
            const Ref<Value> owner = isMethod ? named->owner() : Ref<Value>();
            const Cow<std::vector<std::string>>& names = named->argNames();
            if (names.isEmptyBox() || names.get().empty()) {
                static const std::vector<std::string> none;
                callInFrame(prepared, scope, *known, isMethod, owner, none, into);
                return;
            }
            Cow<std::vector<std::string>> argNames = names;
            callInFrame(prepared, scope, *known, isMethod, owner, argNames.get(), into);
            return;
        }
    }
    if (named && named->is(Tag::Scaffold) && !prepared.hasVariableList && !warningsEnabled &&
        detail::statementBudget == 0) {
        const Cow<std::vector<std::string>>& names = named->argNames();
        if ((names.isEmptyBox() || names.get().empty()) && classPlanOf(*named)) {
            into = instantiateNamed(prepared, scope, *named);
            return;
        }
    }
    if (named && named->is(Tag::Cfunc))
        if (const BuiltinFn native = builtinOnArguments(prepared, scope, *named)) {
            if (const UnaryBuiltinFn unary = named->unaryNative(); unary && prepared.argumentCount == 1)
                into = callUnaryBuiltin(prepared, scope, unary);
            else
                into = callBuiltinOnArguments(prepared, scope, native);
            return;
        }
    if (named && (named->is(Tag::Func) || named->is(Tag::Cfunc))) {
        // An argument may drop the object an attribute belongs to: the
        // Value stays readable for the whole call.
        Ref<Value> keepNamed(const_cast<Value*>(named));
        Ref<Value> owner = named->owner();
        Text source = named->text;
        Cow<std::vector<std::string>> argNames = named->argNames();
        callWith(prepared, scope, *named, owner, source, argNames.get(), into);
        return;
    }
    Value callee = evaluate(prepared.callee, scope, BlockMode::Run);
    callWith(prepared, scope, callee, callee.owner(), callee.text, callee.argNames().get(), into);
}

template <class Names> Value callIn(const Text& token, const Names& scope) {
    if (token.empty() || token[0] != '$')
        return Value();
    checkStackDepth();
    CallDepthGuard depth;
    Text keep = token;
    PreparedCall& prepared = prepareCall(keep);
    // Keep the prepared call alive even if the text it hangs on goes away.
    Ref<TextAnnotation> hold(&prepared);
    Value result;
    callPrepared(prepared, scope, result);
    return result;
}

} // namespace

Value call(const Text& token, const Scope& scope) { return callIn(token, scope); }
Value call(const Text& token, const CallFrame& frame) { return callIn(token, frame); }
Value call(const Text& token, const Frame& frame) { return callIn(token, frame); }

template <class Names>
void callInto(const Text& token, Ref<TextAnnotation>& held, const Names& names, Value& result) {
    if (!held && (token.empty() || token[0] != '$')) {
        result = Value();
        return;
    }
    checkStackDepth();
    CallDepthGuard depth;
    if (!held)
        held = Ref<TextAnnotation>(&prepareCall(token));
    // The holder of `held` may go while the call runs: the call keeps it.
    Ref<TextAnnotation> hold = held;
    callPrepared(*static_cast<PreparedCall*>(hold.get()), names, result);
}

template <class Names> Value call(const Text& token, Ref<TextAnnotation>& held, const Names& names) {
    if (!held && (token.empty() || token[0] != '$'))
        return Value();
    checkStackDepth();
    CallDepthGuard depth;
    if (!held)
        held = Ref<TextAnnotation>(&prepareCall(token));
    // The holder of `held` may go while the call runs: the call keeps it.
    Ref<TextAnnotation> hold = held;
    Value result;
    callPrepared(*static_cast<PreparedCall*>(hold.get()), names, result);
    return result;
}

#define BRIX_CALL_IN(Names)                                                                                       \
    template Value call(const Text&, Ref<TextAnnotation>&, const Names&);                                         \
    template void callInto(const Text&, Ref<TextAnnotation>&, const Names&, Value&);
BRIX_CALL_IN(Scope)
BRIX_CALL_IN(CallFrame)
BRIX_CALL_IN(Frame)
#undef BRIX_CALL_IN

} // namespace brix::interp
