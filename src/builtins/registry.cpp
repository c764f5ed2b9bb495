/*
 * Fills the global set of names that a BRIX program can use without defining them. Three constant
 * tables drive it: rows for builtins and window functions pass through registerNative, which packs
 * their function pointers and argument count into a Cfunc Value, while colour rows become plain
 * string Values. Each name is interned and handed to globalbuiltins::add with its Value. Adding a
 * builtin means adding a row whose count covers every argument its function looks up.
 */
#include "builtins/registry.h"

#include "builtins/console.h"
#include "builtins/reflection.h"
#include "builtins/types.h"
#include "encode/encode_builtins.h"
#include "fs/file_builtins.h"
#include "window/window_builtins.h"

namespace brix::builtins {

using namespace value;

namespace {

// One table row. The count has to include optional arguments: print has 2 because it also looks
// for "arg1", and with 1 a call that binds only the counted arguments would lose the line-end mode
// without an error. Where a unary form is given, it must agree with the native one, since both
// stand for the same builtin.
struct BuiltinEntry {
    const char* name;
    BuiltinFn native;
    // The arguments it reads ("arg0" on), when they are all it reads of
    // its scope: a call that binds them can hand it those alone.
    int8_t reads;
    // For a builtin of one argument, its form given that argument itself.
    UnaryBuiltinFn unary = nullptr;
};

// A builtin that reads its whole scope (the caller's names): `_getvars`
// lists them and `eval` evaluates in them.
constexpr int8_t anyName = -1;

// Every builtin, in registration order.
constexpr BuiltinEntry builtinTable[] = {
    {"print", builtinPrint, 2},
    {"input", builtinInput, 0},
    {"getchar", builtinGetchar, 0},
    {"setcurspos", builtinSetCursPos, 2},
    {"hasattr", builtinHasAttr, 2},
    {"getattr", builtinGetAttr, 2},
    {"setattr", builtinSetAttr, 3},
    {"_USEDMEMORY", builtinUsedMemory, 1},
    {"saveclass", encode::builtinSaveClass, 1},
    {"reconstructclass", encode::builtinReconstructClass, 1},
    {"size", builtinSize, 1, sizeOf},
    {"turn", builtinTurn, 2},
    {"str", builtinStr, 1, strOf},
    {"int", builtinInt, 1, intOf},
    {"float", builtinFloat, 1, floatOf},
    {"func", builtinFunc, 1, funcOf},
    {"list", builtinList, 1, listOf},
    {"werhatdasgemacht", builtinWerHatDasGemacht, 0},
    {"encodelist", encode::builtinEncodeList, 1},
    {"decodelist", encode::builtinDecodeList, 1},
    {"typeof", builtinTypeof, 1, typeOf},
    {"setargmap", builtinSetArgMap, 2},
    {"_getvars", builtinGetVars, anyName},
    {"chr", builtinChr, 1, chrOf},
    {"bytes", builtinBytes, 1, bytesOf},
    {"encodebytes", encode::builtinEncodeBytes, 1},
    {"decodebytes", encode::builtinDecodeBytes, 1},
    {"_beep", builtinBeep, 0},
    {"_lz77compress", encode::builtinLz77Compress, 1},
    {"_lz77decompress", encode::builtinLz77Decompress, 1},
    {"linvert", builtinLinvert, 1, linvertOf},
    {"_readfile", fs::builtinReadFile, 1},
    {"_writefile", fs::builtinWriteFile, 2},
    {"_readbinfile", fs::builtinReadBinFile, 1},
    {"_writebinfile", fs::builtinWriteBinFile, 2},
    {"_mkdir", fs::builtinMkdir, 1},
    {"_rm", fs::builtinRm, 1},
    {"_listdir", fs::builtinListDir, 1},
    {"_exists", fs::builtinExists, 1},
    {"_cd", fs::builtinCd, 1},
    {"_isdir", fs::builtinIsDir, 1},
    {"_isfile", fs::builtinIsFile, 1},
    {"_base64encode", encode::builtinBase64Encode, 1},
    {"_base64decode", encode::builtinBase64Decode, 1},
    {"_whereami", fs::builtinWhereAmI, 0},
    {"eval", builtinEval, anyName},
};

// The colour constants: ANSI select-graphic-rendition sequences.
constexpr std::pair<const char*, const char*> colourTable[] = {
    {"__RED", "\x1b[31m"}, {"__RESET", "\x1b[0m"}, {"__BLUE", "\x1b[34m"},
    {"__GREEN", "\x1b[32m"}, {"__YELLOW", "\x1b[33m"},
};

// Rows work as in the main table: __initwin reads "arg0" to "arg2", __setpixel "arg0" to "arg4",
// and the others read nothing from their scope.
constexpr BuiltinEntry windowTable[] = {
    {"__initwin", window::builtinInitWin, 3},   {"__closewin", window::builtinCloseWin, 0},
    {"__getkey", window::builtinGetKey, 0},     {"__setpixel", window::builtinSetPixel, 5},
    {"__winupdate", window::builtinWinUpdate, 0},
};

// Turns one row into a heap Value tagged Cfunc. The unary pointer is copied even when null, which
// marks a builtin that has only the scope form.
void registerNative(const BuiltinEntry& entry) {
    Ref<Value> builtin = Value::create();
    builtin->typeName = Tag::Cfunc;
    builtin->rare().native = entry.native;
    builtin->rare().nativeReads = entry.reads;
    builtin->rare().unary = entry.unary;
    // The reference is moved away here, so every field must be set before this line.
    globalbuiltins::add(intern(entry.name), std::move(builtin));
}

} // namespace

// Registers the main builtins, then the colours, then the window functions, keeping table order
// within each group.
void RegisterBuiltins() {
    for (const auto& entry : builtinTable)
        registerNative(entry);
    for (const auto& [name, sequence] : colourTable)
        globalbuiltins::add(intern(name), Value::createCopy(Value::string(std::string(sequence))));
    for (const auto& entry : windowTable)
        registerNative(entry);
}

} // namespace brix::builtins
