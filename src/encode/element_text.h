#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "split/splitter.h"
#include "value/value.h"

namespace brix::encode {

// How deeply lists and objects may nest in a list text or class snapshot
// text, written or read: the one nesting limit of BRIX. Both directions
// recurse once per level, so the bound keeps a deep (or self-containing) list
// from exhausting the machine stack; a list that holds itself would otherwise
// never finish writing.
inline constexpr int maxNesting = split::maxNesting;

// Counts one level of list or object nesting for as long as it lives, across
// the writers and readers of this folder (and the expression reader the
// interpreter plugs into the class snapshot reader). Raises BrixError when
// the level would exceed maxNesting.
class NestingGuard {
  public:
    NestingGuard();
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

    // How many more parentheses the text being read at this level may nest
    // and still hold nothing deeper than maxNesting: an object takes two
    // levels of them ("C(" and its entry's), a list one, and its contents
    // begin one level further in.
    static int textDepthLeft();
};

// Raises the error of lists or objects nested more than maxNesting deep.
[[noreturn]] void nestedTooDeep();

// The first statement of a nested list or object text, split with the
// parentheses allowed at this level: deeper text ends the reading at once,
// with the error nestedTooDeep gives, rather than a thousand levels later.
std::vector<std::string_view> splitNestedText(std::string_view text);

// Maps the brackets of a list or object text being read a few levels deep,
// for as long as it lives, unless a text it lies in is mapped already: every
// level nested in it then passes over the groups inside at once, so that
// reading costs time linear in the text's length rather than in length times
// depth. Construct it after the level's NestingGuard.
class BracketMapScope {
public:
    explicit BracketMapScope(std::string_view text);
    ~BracketMapScope();
    BracketMapScope(const BracketMapScope&) = delete;
    BracketMapScope& operator=(const BracketMapScope&) = delete;

private:
    const split::BracketMap* previous_;
    std::unique_ptr<split::BracketMap> map_;
};

// Appends the element text of `element`: a string in double quotes (nothing
// escaped), a list as its list text, a number as it renders, an object as its
// class snapshot text, a function as its source; other types add nothing.
// The value is not changed.
void appendElementText(std::string& out, const value::Value& element);
// Appends the list text of `elements`: "(", the element texts separated by
// one space, ")".
void appendListText(std::string& out, const std::vector<value::ListSlot>& elements);
// Appends the class snapshot text of `attributes`: "C(", one "(name value)"
// entry per attribute in byte-wise name order separated by one space, ")".
void appendClassSnapshot(std::string& out, const value::Scope& attributes);

// A token as an error message shows it: in double quotes, on one line
// (control bytes escaped), cut short with "..." when it is long.
std::string quoteForMessage(std::string_view token);

} // namespace brix::encode
