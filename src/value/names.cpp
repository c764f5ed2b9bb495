/*
 * Maps each distinct text to a small dense id and back through one table, built on first use and
 * never destroyed, so texts returned by reference stay valid.
 */
#include "value/names.h"

#include <deque>
#include <unordered_map>
#include <vector>

namespace brix::value {

namespace {

struct NameTable {
    // A deque keeps the texts at fixed addresses while the table grows.
    std::deque<std::string> texts;
    std::unordered_map<std::string_view, NameId> ids;
    std::vector<NameId> argumentIds;

    NameTable() {
        // Ids follow insertion order, so "arg0" gets 0, "self" 5 and "__REPL__" 10.
        for (const char* fixed :
             {"arg0", "arg1", "arg2", "arg3", "arg4", "self", "element", "origin", "getsqbr", "setsqbr", "__REPL__"})
            add(fixed);
    }

    NameId add(std::string_view name) {
        auto found = ids.find(name);
        if (found != ids.end())
            return found->second;
        NameId id = static_cast<NameId>(texts.size());
        texts.emplace_back(name);
        // The key must view the stored copy, as the caller's text may not outlive the call.
        ids.emplace(texts.back(), id);
        return id;
    }
};

NameTable& table() {
    static NameTable* instance = new NameTable();
    return *instance;
}

} // namespace

NameId intern(std::string_view name) { return table().add(name); }

NameId knownName(std::string_view name) {
    auto& ids = table().ids;
    auto found = ids.find(name);
    return found == ids.end() ? noName : found->second;
}

const std::string& nameText(NameId id) { return table().texts[id]; }

NameId argumentName(size_t index) {
    auto& ids = table().argumentIds;
    // Fills every gap up to index: a first call with 6 interns "arg0" to "arg6", the first five
    // finding their fixed ids.
    while (ids.size() <= index)
        ids.push_back(intern("arg" + std::to_string(ids.size())));
    return ids[index];
}

} // namespace brix::value
