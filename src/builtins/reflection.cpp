#include "builtins/reflection.h"

#include <string>
#include <vector>

#include "builtins/arguments.h"
#include "interp/evaluate.h"
#include "value/convert.h"
#include "value/error.h"
#include "value/output.h"

namespace brix::builtins {

using namespace value;

namespace {

// The Value an attribute name names, or null; looking creates nothing.
Value* findAttribute(const Value& object, const std::string& name) {
    if (object.attrs.empty())
        return nullptr;
    return object.attrs.find(intern(name));
}

constexpr std::string_view creditsLine = "BRIX 3 - made with care by the brix developers.";

} // namespace

Value builtinHasAttr(Scope arguments) {
    // 1. The result is an integer. 2. The name is the text of "arg1".
    const std::string name = textArgument(arguments, 1, "hasattr");
    // 3. 1 when the attributes of "arg0" itself hold the name.
    const Value& object = requireArgument(arguments, 0, "hasattr");
    return Value::integer(findAttribute(object, name) ? 1 : 0);
}

Value builtinGetAttr(Scope arguments) {
    // 1. The name is the text of "arg1".
    const std::string name = textArgument(arguments, 1, "getattr");
    // 2. A copy of the attribute Value, sharing its own lists and attributes.
    // A missing attribute gives a fresh value, so a program can test the
    // result with typeof instead of ending the run.
    const Value* found = findAttribute(requireArgument(arguments, 0, "getattr"), name);
    return found ? Value(*found) : Value();
}

Value builtinSetAttr(Scope arguments) {
    // 1. The "arg2" Value itself becomes the attribute: it outlives the call.
    const Ref<Value> attribute(&requireArgument(arguments, 2, "setattr"));
    // 2. The name is the text of "arg1".
    const std::string name = textArgument(arguments, 1, "setattr");
    // 3. Bind it in the attributes of "arg0" itself.
    Value& object = requireArgument(arguments, 0, "setattr");
    object.attrs.set(intern(name), attribute);
    // 4. The changed object goes back to the program, which stores it.
    return object;
}

Value builtinSetArgMap(Scope arguments) {
    // 1. The function Value itself is changed.
    Value& function = requireArgument(arguments, 0, "setargmap");
    // 2. The new names are the texts of the elements of "arg1".
    std::vector<std::string> names;
    for (const auto& element : asList(requireArgument(arguments, 1, "setargmap")))
        names.push_back(render(*element));
    // 3. No names at all means the default "arg0", "arg1", ...
    if (names.empty())
        function.rare().argNames.clear();
    else
        function.rare().argNames.mutate() = std::move(names);
    // 4. The changed function goes back to the program.
    return function;
}

Value builtinGetVars(Scope arguments) {
    // 1. A list of two heap lists: names first, then values.
    Ref<Value> names = Value::createCopy(Value::list());
    Ref<Value> values = Value::createCopy(Value::list());
    const auto entries = arguments.entriesInNameOrder();
    auto& nameElements = names->items.mutate();
    auto& valueElements = values->items.mutate();
    nameElements.reserve(entries.size());
    valueElements.reserve(entries.size());
    // 2. One fresh string per name; the bound Value itself, not a copy.
    for (const auto& [name, value] : entries) {
        nameElements.push_back(Value::createCopy(Value::string(nameText(name))));
        valueElements.push_back(Ref<Value>(value));
    }
    // 3.
    Value result = Value::list();
    auto& elements = result.items.mutate();
    elements.push_back(std::move(names));
    elements.push_back(std::move(values));
    return result;
}

Value builtinEval(Scope arguments) {
    // 1. The scope the expression sees.
    Scope visible;
    if (const Value* pairs = optionalArgument(arguments, 1)) {
        // 2. Only the pairs' names, each bound to the pair's own element 1.
        size_t index = 0;
        for (const auto& element : asList(*pairs)) {
            const ItemList pair = asList(*element);
            if (pair.size() < 2)
                throw BrixError("eval: element " + std::to_string(index) + " of the name list (arg1) has " +
                                std::to_string(pair.size()) + " entries, not a name and a value");
            visible.set(intern(render(*pair[0])), Ref<Value>(pair[1]));
            ++index;
        }
    } else {
        // 3. Everything the call sees: the caller's names, the builtins and
        // eval's own "arg0".
        visible = arguments;
    }
    // 4. The text of "arg0" as one expression, braced blocks being run.
    const std::string text = textArgument(arguments, 0, "eval");
    return interp::evaluate(Text(text), visible, interp::BlockMode::Run);
}

Value builtinUsedMemory(Scope arguments) {
    return Value::integer(renderedLength(requireArgument(arguments, 0, "_USEDMEMORY")));
}

// A sun over a pyramid of bricks. Drawing only: no letters, no words.
const std::string_view creditsPicture[23] = {
    "   *                   .    |    .                  *",
    "                        \\   |   /",
    "           *        '.    .-'''-.    .'        *",
    "                      '. /       \\ .'",
    "                 ---    |         |    ---",
    "                      .' \\       / '.",
    "       *            .'    '-...-'    '.            *",
    "                        /   |   \\",
    "                       '    |    '",
    "  .                                                    .",
    "                           [__]",
    "                         [__][__]",
    "                       [__][__][__]",
    "                     [__][__][__][__]",
    "                   [__][__][__][__][__]",
    "                 [__][__][__][__][__][__]",
    "               [__][__][__][__][__][__][__]",
    "             [__][__][__][__][__][__][__][__]",
    "           [__][__][__][__][__][__][__][__][__]",
    "         [__][__][__][__][__][__][__][__][__][__]",
    "     ==================================================",
    "      ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^ ^",
    "   ~~~~~  ~~~~   ~~~~~~  ~~~~~   ~~~~  ~~~~~~   ~~~~~  ~~~",
};

Value builtinWerHatDasGemacht(Scope) {
    // 1. Three empty lines, the picture, one empty line, flushed.
    output::write("\n\n\n");
    for (std::string_view line : creditsPicture) {
        output::write(line);
        output::write('\n');
    }
    output::write('\n');
    output::flush();
    // 2. The credits line.
    output::write(creditsLine);
    output::lineEnd();
    // 3.
    return Value();
}

} // namespace brix::builtins
