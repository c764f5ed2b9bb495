#include "interp/objects.h"

#include "encode/class_snapshot.h"
#include "interp/engine.h"
#include "interp/failure.h"
#include "interp/origins.h"
#include "interp/statements.h"
#include "interp/warnings.h"
#include "value/gc.h"
#include "split/splitter.h"
#include "value/convert.h"

namespace brix::interp {

using namespace value;

void executeClass(const PreparedStatement& statement, Frame& frame) {
    if (statement.tokens.size() < 2)
        fail("\"class\" needs a name and a body");
    // 1-2. The class text: the body read with blocks made functions, as text.
    std::string source = render(evaluate(statement.tokens[1], frame.lookupView(), BlockMode::MakeFunction));
    // 3-4. Run it in empty scopes: it sees only the builtins, and what it
    //      binds lands in the definitions.
    Text body(innerText(source));
    // The body begins on the line of its opening brace.
    const SourceLocation start = originOf(statement.tokens[1]);
    noteOrigin(body, start);
    Scope visible;
    Scope definitions;
    runText(body, &visible, &definitions);
    // 5-8. The class object, its methods bound to it, and its origin.
    Ref<Value> object = Value::create();
    Ref<Value> originText = Value::createCopy(Value::string(std::move(source)));
    noteOrigin(originText->text, start);
    definitions.set(names::origin, std::move(originText));
    object->typeName = Tag::Scaffold;
    object->attrs = std::move(definitions);
    bindOwnMethods(object);
    object->rare().primary = new ClassCache();
    // 9. Bind the name.
    frame.bind(statement.names[0], std::move(object));
}

namespace {

// Steps 1-2 of an instantiation: the class text without its braces and its
// prepared form, kept by the class record all copies share. An origin that
// is still the very text the cache was made from needs no rendering.
Ref<ClassCache> classCacheFor(const Value& callee, const Value* origin) {
    Ref<ClassCache> cache = callee.primary() ? callee.primary() : Ref<ClassCache>(new ClassCache());
    bool fresh = cache->prepared && origin && origin->is(Tag::String) && cache->sourceOrigin.sameBuffer(origin->text);
    if (!fresh) {
        std::string text = origin ? innerText(render(*origin)) : std::string();
        if (!cache->prepared || cache->cachedSource != text) {
            const SourceLocation start = origin ? originOf(origin->text) : SourceLocation{};
            split::StatementList statements = splitAt(text, start);
            cache->prepared = prepareStatements(statements, start);
            cache->cachedStatements = std::move(statements);
            cache->cachedSource = std::move(text);
        }
        cache->sourceOrigin = origin && origin->is(Tag::String) ? origin->text : Text();
    }
    return cache;
}

// Steps 4-7: the new object from what the body bound first, its methods
// bound to it, sharing the class's origin and parse cache (its origin is
// the same); the caller gets a copy.
Value finishObject(Scope definitions, Value* origin, const Ref<ClassCache>& cache) {
    Ref<Value> object = Value::create();
    if (origin)
        definitions.set(names::origin, Ref<Value>(origin));
    object->typeName = Tag::Scaffold;
    object->attrs = std::move(definitions);
    bindOwnMethods(object);
    object->rare().primary = origin ? cache : Ref<ClassCache>(new ClassCache());
    return *object;
}

} // namespace

Value instantiate(const Value& callee, Scope calleeScope) {
    Value* origin = callee.attrs.find(names::origin);
    Ref<ClassCache> cache = classCacheFor(callee, origin);
    Ref<TextAnnotation> prepared = cache->prepared;
    const auto& body = *static_cast<PreparedBlock*>(prepared.get());
    // 3. Run it with the caller's names; what it binds first becomes attributes.
    Scope definitions;
    run(body, &calleeScope, &definitions);
    // Its right-hand sides are prepared now: the plan can be worked out.
    if (!body.classPlanKnown && !warningsEnabled) {
        body.classPlan = ClassPlan::workOut(body);
        body.classPlanKnown = true;
    }
    return finishObject(std::move(definitions), origin, cache);
}

FoundPlan findClassPlan(const Value& callee) {
    Value* origin = callee.attrs.find(names::origin);
    const Ref<ClassCache>& cache = callee.primary();
    if (!cache || !cache->prepared || !origin || !origin->is(Tag::String) ||
        !cache->sourceOrigin.sameBuffer(origin->text))
        return {};
    const auto* body = static_cast<const PreparedBlock*>(cache->prepared.get());
    return {body->classPlan.get(), body, origin};
}

const ClassPlan* classPlanOf(const Value& callee) { return findClassPlan(callee).plan; }

Value instantiateByPlan(const Value& callee, const FoundPlan& found, const PlanArgument* arguments) {
    const ClassPlan& plan = *found.plan;
    Value* origin = found.origin;
    const Ref<ClassCache>& cache = callee.primary();
    // The run would give the collector its chance before each statement.
    CycleCollector::maybeCollect();
    // Functions become methods of the object as they are made.
    Ref<Value> object = Value::create();
    Ref<RareFields> methodRecord;
    bool anyMethod = false;
    ScopeEntries entries;
    entries.reserve(plan.entries.size() + 1);
    for (const ClassPlanEntry& entry : plan.entries) {
        Ref<Value> bound;
        switch (entry.kind) {
        case ClassPlanEntry::Kind::Literal: bound = Value::createCopy(entry.operand->literal); break;
        case ClassPlanEntry::Kind::Function: bound = Value::createCopy(Value::function(entry.operand->token)); break;
        case ClassPlanEntry::Kind::Argument: {
            // As the assignment copies it: a plain integer as a fresh one.
            const PlanArgument& argument = arguments[entry.argument];
            if (!argument.value)
                bound = Value::createCopy(Value::integer(argument.number));
            else if (argument.value->isPlainInteger())
                bound = Value::createCopy(Value::integer(argument.value->intValue));
            else
                bound = Value::createCopy(*argument.value);
            break;
        }
        }
        if (bound->typeName == Tag::Func) {
            bound->makeMethodOf(object, methodRecord);
            anyMethod = true;
        }
        entries.push_back({entry.name, std::move(bound)});
    }
    // The plan binds no "origin": the class's is added with the rest.
    if (origin)
        entries.push_back({names::origin, Ref<Value>(origin)});
    object->typeName = Tag::Scaffold;
    object->attrs = Scope::ofDistinct(std::move(entries));
    if (anyMethod)
        object->attrs.noteOwnMethods();
    object->rare().primary = origin ? cache : Ref<ClassCache>(new ClassCache());
    return *object;
}

Value readClassLiteral(const Text& token) {
    return encode::readClassSnapshot(token.view(), [](std::string_view valueText) {
        return Value::createCopy(evaluate(Text(valueText), Scope(), BlockMode::MakeFunction));
    });
}

} // namespace brix::interp
