#pragma once

#include <cstdint>
#include <string_view>

namespace brix::value {

// The type tag of a Value. BRIX programs see tags as texts (`typeof`); inside,
// a tag is one of these, and every text appears once, in tagText below.
enum class Tag : uint8_t {
    Unspecified, // a fresh value
    String,
    Integer,
    Float,
    List,
    Func,     // a user function: its source text, braces included
    Scaffold, // an object (a class is an object too)
    Bytes,
    Cfunc, // a native builtin
    Empty, // what `reset` leaves behind
};

namespace tagnames {
inline constexpr std::string_view unspecified = "unspecified";
inline constexpr std::string_view string = "string";
inline constexpr std::string_view integer = "integer";
inline constexpr std::string_view floating = "float";
inline constexpr std::string_view list = "list";
inline constexpr std::string_view func = "func";
inline constexpr std::string_view scaffold = "scaffold";
inline constexpr std::string_view bytes = "bytes";
inline constexpr std::string_view cfunc = "cfunc";
inline constexpr std::string_view empty = "";
} // namespace tagnames

// The text BRIX programs see for a tag.
constexpr std::string_view tagText(Tag tag) {
    switch (tag) {
    case Tag::Unspecified: return tagnames::unspecified;
    case Tag::String: return tagnames::string;
    case Tag::Integer: return tagnames::integer;
    case Tag::Float: return tagnames::floating;
    case Tag::List: return tagnames::list;
    case Tag::Func: return tagnames::func;
    case Tag::Scaffold: return tagnames::scaffold;
    case Tag::Bytes: return tagnames::bytes;
    case Tag::Cfunc: return tagnames::cfunc;
    case Tag::Empty: return tagnames::empty;
    }
    return tagnames::empty;
}

// The tag a text names, if any: conversion targets arrive as texts (`turn`).
// A text that names no tag gives false and leaves `tag` alone.
constexpr bool tagFromText(std::string_view text, Tag& tag) {
    for (Tag candidate : {Tag::Unspecified, Tag::String, Tag::Integer, Tag::Float, Tag::List, Tag::Func,
                          Tag::Scaffold, Tag::Bytes, Tag::Cfunc, Tag::Empty})
        if (tagText(candidate) == text) {
            tag = candidate;
            return true;
        }
    return false;
}

} // namespace brix::value
