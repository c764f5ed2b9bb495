#include "interp/class_plan.h"

#include <algorithm>

#include "interp/prepared.h"
#include "value/scope.h"

namespace brix::interp {

using namespace value;

namespace {

// "arg" followed by digits: a name a call may bind, however many arguments
// it gives.
bool looksLikeArgumentName(NameId name) {
    const std::string& text = nameText(name);
    return text.size() > 3 && text.compare(0, 3, "arg") == 0 &&
           std::all_of(text.begin() + 3, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The k of the argument name "argk" for a k below the plan's limit, or -1.
int argumentIndexOf(NameId name) {
    for (uint32_t index = 0; index < ClassPlan::maxArguments; ++index)
        if (argumentName(index) == name)
            return static_cast<int>(index);
    return -1;
}

// Names the body must not bind for the plan to hold: those that its run
// would find in its visible scope whatever the caller (the builtins, "self",
// the arguments) or that the object gets afterwards ("origin").
bool plannable(NameId name) {
    return name != names::self && name != names::origin && !globalbuiltins::isBuiltinName(name) &&
           !looksLikeArgumentName(name);
}

} // namespace

std::unique_ptr<ClassPlan> ClassPlan::workOut(const PreparedBlock& body) {
    auto plan = std::make_unique<ClassPlan>();
    for (const PreparedStatement& statement : body.statements) {
        if (statement.kind == StatementKind::Empty)
            continue;
        if (statement.kind != StatementKind::Assignment || statement.tokens.size() != 3 ||
            statement.tokens[1].view() != "=")
            return nullptr;
        const NameId name = statement.names[0];
        if (!plannable(name))
            return nullptr;
        for (const ClassPlanEntry& earlier : plan->entries)
            if (earlier.name == name)
                return nullptr;
        TextAnnotation* prepared = statement.tokens[2].annotation(AnnotationKind::Expression);
        if (!prepared)
            return nullptr;
        const Operand* item = static_cast<const PreparedExpression*>(prepared)->loneOperand();
        if (!item)
            return nullptr;
        ClassPlanEntry entry;
        entry.name = name;
        entry.operand = item;
        switch (item->kind) {
        case OperandKind::Literal: entry.kind = ClassPlanEntry::Kind::Literal; break;
        case OperandKind::Block: entry.kind = ClassPlanEntry::Kind::Function; break;
        case OperandKind::Name: {
            const int index = argumentIndexOf(item->name);
            if (index < 0)
                return nullptr;
            entry.kind = ClassPlanEntry::Kind::Argument;
            entry.argument = static_cast<uint32_t>(index);
            plan->argumentsRead = std::max(plan->argumentsRead, entry.argument + 1);
            break;
        }
        default: return nullptr;
        }
        plan->entries.push_back(entry);
        plan->hold.emplace_back(prepared);
    }
    return plan;
}

} // namespace brix::interp
