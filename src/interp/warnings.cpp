#include "interp/warnings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_set>

#include "interp/evaluate.h"
#include "interp/failure.h"
#include "interp/prepared.h"
#include "value/convert.h"
#include "value/operators.h"
#include "value/output.h"

namespace brix::interp {

using namespace value;

namespace {

// BRIX_WARN=1 turns the warnings on as the --warn option does, also for
// programs started by tools that cannot add an option.
const bool enabledByEnvironment = [] {
    const char* setting = std::getenv("BRIX_WARN");
    if (setting && std::strcmp(setting, "1") == 0)
        warningsEnabled = true;
    return warningsEnabled;
}();

// The parts one after another. Messages are built this way rather than with
// chains of "text" + string, on which GCC 12's restrict check misfires.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

// A piece of program text on one line, shortened: a warning stays one line.
std::string shown(std::string_view text) {
    constexpr size_t longest = 80;
    std::string line;
    for (char c : text) {
        if (line.size() >= longest) {
            line += "...";
            break;
        }
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    return line;
}

// Writes the warning once for its place: `where` is the statement's file and
// line, or its text where it came from no file, and `what` tells the
// findings at one place apart.
void warn(const PreparedStatement* statement, const std::string& what, const std::string& message) {
    static auto* seen = new std::unordered_set<std::string>();
    std::string place;
    std::string key;
    if (statement && statement->location.known()) {
        place = describeLocation(statement->location);
        key = place;
    } else {
        place = describeLocation({});
        key = statement ? statement->display : std::string();
    }
    key += '\n';
    key += what;
    if (!seen->insert(key).second)
        return;
    std::string line = concat({"brix: warning: ", place, ": ", message});
    if (statement && !statement->location.known())
        line += concat({" (in statement: ", shown(statement->display), ")"});
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// The words of a statement as written, from its `first` token on.
std::string joined(const PreparedStatement& statement, size_t first, size_t end) {
    std::string text;
    for (size_t index = first; index < end && index < statement.tokens.size(); ++index) {
        if (!text.empty())
            text.push_back(' ');
        text += statement.tokens[index].view();
    }
    return text;
}

// The statement's target as written ("a", "(p x)", "[l[0]]").
void warnExtraTokens(const PreparedStatement& statement) {
    switch (statement.kind) {
    case StatementKind::Assignment:
    case StatementKind::PathAssignment:
    case StatementKind::BracketStore: {
        if (statement.tokens.size() <= 3)
            return;
        const std::string rest = joined(statement, 3, statement.tokens.size());
        warn(&statement, "extra tokens",
             concat({"\"", shown(statement.display), "\" stores only ", shown(statement.tokens[2].view()),
                     ": the value of an assignment is the one token after \"", statement.tokens[1].view(),
                     "\", and \"", shown(rest), "\" is ignored; write ", shown(joined(statement, 0, 2)), " (",
                     shown(joined(statement, 2, statement.tokens.size())), ")"}));
        return;
    }
    case StatementKind::Call:
        if (statement.tokens.size() <= 1)
            return;
        warn(&statement, "extra tokens",
             concat({"\"", shown(statement.display), "\" ignores \"",
                     shown(joined(statement, 1, statement.tokens.size())),
                     "\": a call statement is the call token alone, and its arguments go inside its "
                     "parentheses"}));
        return;
    default:
        return;
    }
}

// The name the statement binds, replaces or deletes, if any.
const Text* boundName(const PreparedStatement& statement) {
    if (statement.tokens.empty())
        return nullptr;
    if (statement.kind == StatementKind::Assignment)
        return &statement.tokens[0];
    if (statement.kind != StatementKind::Keyword)
        return nullptr;
    switch (statement.keyword) {
    case Keyword::List:
    case Keyword::Index:
    case Keyword::Where:
    case Keyword::Class:
    case Keyword::Delete:
        return &statement.tokens[0];
    default:
        return nullptr;
    }
}

void warnBuiltinName(const PreparedStatement& statement) {
    const Text* name = boundName(statement);
    if (!name || !globalbuiltins::isBuiltinName(knownName(name->view())))
        return;
    warn(&statement, concat({"builtin ", name->view()}),
         concat({"\"", shown(statement.display), "\" replaces the builtin \"", name->view(),
                 "\": a variable of that name is the builtin itself; choose another name"}));
}

// The callee's text when it is a plain name, else empty.
const std::string* plainName(const Text& callee) {
    const std::string& text = callee.str();
    if (text.empty() || text.find_first_of(" ()[]{}\"'$") != std::string::npos)
        return nullptr;
    return &text;
}

// A bracket access is a call of the object's getsqbr or setsqbr method; on a
// value without one it does nothing. True when the call was one.
bool warnBracketOfNothing(const PreparedStatement* statement, const PreparedCall& call,
                          const Scope& callerScope) {
    const std::string& callee = call.callee.str();
    const bool fetch = callee.ends_with(" -> \"getsqbr\")");
    const bool store = callee.ends_with(" -> \"setsqbr\")");
    if (callee.empty() || callee[0] != '(' || (!fetch && !store))
        return false;
    const std::string object = callee.substr(1, callee.find(' ') - 1);
    const Value* found = callerScope.find(knownName(object));
    // An unbound object has had its own warning.
    if (!found)
        return true;
    const std::string method = fetch ? "getsqbr" : "setsqbr";
    std::string what = concat({"a \"", tagText(found->typeName), "\" without a \"", method, "\" method"});
    std::string advice = found->is(Tag::List) ? "; a list is read with index and changed through it" : "";
    warn(statement, concat({"bracket ", callee}),
         concat({fetch ? "reading " : "storing into ", object, "[...] does nothing: \"", object, "\" is ",
                 what, fetch ? ", so it reads as an \"unspecified\" value" : "", advice}));
    return true;
}

} // namespace

void warnAboutStatement(const PreparedStatement& statement) {
    if (statement.kind == StatementKind::Empty)
        return;
    warnExtraTokens(statement);
    warnBuiltinName(statement);
}

void warnAboutCall(const PreparedCall& call, const Value& callee, const Scope& calleeScope,
                   const Scope& callerScope) {
    const PreparedStatement* statement = StatementGuard::current();
    const std::string token = call.hasArguments
                                  ? concat({"$", call.callee.view(), "$(", call.argumentText.view(), ")"})
                                  : concat({"$", call.callee.view()});

    // An operator among the arguments is an argument of its own.
    const size_t count = call.hasArguments ? call.arguments.size() : 0;
    for (size_t index = 0; index < count; ++index) {
        if (!isOperator(call.arguments[index].view()))
            continue;
        std::string list;
        for (size_t other = 0; other < count; ++other)
            list += concat({other ? ", " : "", call.arguments[other].view()});
        std::string grouped = "(";
        if (index > 0)
            grouped += concat({call.arguments[index - 1].view(), " "});
        grouped += call.arguments[index].str();
        if (index + 1 < count)
            grouped += concat({" ", call.arguments[index + 1].view()});
        grouped += ")";
        warn(statement, concat({"operator argument ", token}),
             concat({shown(token), " passes ", std::to_string(count), " arguments (", shown(list),
                     "): blanks separate arguments, so the operator \"", call.arguments[index].view(),
                     "\" is an argument of its own; put the operation in parentheses, as in ",
                     shown(grouped)}));
        break;
    }

    // A callee that is nothing callable: nothing runs.
    if (!callee.is(Tag::Func) && !callee.is(Tag::Scaffold) && !callee.is(Tag::Cfunc)) {
        if (warnBracketOfNothing(statement, call, callerScope))
            return;
        const std::string* name = plainName(call.callee);
        std::string why;
        if (name && !callerScope.find(knownName(*name)))
            why = concat({"\"", *name, "\" is not bound"});
        else
            why =
                concat({"the callee is ",
                        callee.typeName == Tag::Unspecified ? std::string("an \"unspecified\" value")
                        : tagText(callee.typeName).empty()  ? std::string("a deleted value")
                                                           : concat({"a \"", tagText(callee.typeName), "\""}),
                        ", not a function, class or builtin"});
        warn(statement, concat({"calls nothing ", token}),
             concat({shown(token), " calls nothing: ", why, ", so the call gives an \"unspecified\" value"}));
        return;
    }

    // print takes a line end from the caller's "arg1" when it is given none.
    if (callee.is(Tag::Cfunc) && count < 2) {
        static const BuiltinFn print = [] {
            const Value* builtin = globalbuiltins::find(knownName("print"));
            return builtin ? builtin->native() : nullptr;
        }();
        const Value* inherited = calleeScope.find(argumentName(1));
        if (print && callee.native() == print && inherited)
            warn(statement, concat({"print arg1 ", token}),
                 concat({shown(token), " is given no line end, so it takes the caller's \"arg1\" (",
                         shown(render(*inherited)),
                         ") as one; give the line end yourself, as in $print$(... \"n\")"}));
    }
}

void warnUnboundName(const Operand& operand) {
    if (operand.isCallee)
        return;
    const std::string& text = nameText(operand.name);
    // A "not" with nothing after it reads the empty name.
    if (text.empty()) {
        warn(StatementGuard::current(), "lone not",
             "a \"not\" with nothing after it reads an \"unspecified\" value");
        return;
    }
    warn(StatementGuard::current(), concat({"unbound ", text}),
         concat({"\"", shown(text), "\" is not bound, so it reads as an \"unspecified\" value"}));
}

} // namespace brix::interp
