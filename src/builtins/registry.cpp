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

struct BuiltinEntry {
    const char* name;
    BuiltinFn native;
};

// Every builtin, in registration order.
constexpr BuiltinEntry builtinTable[] = {
    {"print", builtinPrint},
    {"input", builtinInput},
    {"getchar", builtinGetchar},
    {"setcurspos", builtinSetCursPos},
    {"hasattr", builtinHasAttr},
    {"getattr", builtinGetAttr},
    {"setattr", builtinSetAttr},
    {"_USEDMEMORY", builtinUsedMemory},
    {"saveclass", encode::builtinSaveClass},
    {"reconstructclass", encode::builtinReconstructClass},
    {"size", builtinSize},
    {"turn", builtinTurn},
    {"str", builtinStr},
    {"int", builtinInt},
    {"float", builtinFloat},
    {"func", builtinFunc},
    {"list", builtinList},
    {"werhatdasgemacht", builtinWerHatDasGemacht},
    {"encodelist", encode::builtinEncodeList},
    {"decodelist", encode::builtinDecodeList},
    {"typeof", builtinTypeof},
    {"setargmap", builtinSetArgMap},
    {"_getvars", builtinGetVars},
    {"chr", builtinChr},
    {"bytes", builtinBytes},
    {"encodebytes", encode::builtinEncodeBytes},
    {"decodebytes", encode::builtinDecodeBytes},
    {"_beep", builtinBeep},
    {"_lz77compress", encode::builtinLz77Compress},
    {"_lz77decompress", encode::builtinLz77Decompress},
    {"linvert", builtinLinvert},
    {"_readfile", fs::builtinReadFile},
    {"_writefile", fs::builtinWriteFile},
    {"_readbinfile", fs::builtinReadBinFile},
    {"_writebinfile", fs::builtinWriteBinFile},
    {"_mkdir", fs::builtinMkdir},
    {"_rm", fs::builtinRm},
    {"_listdir", fs::builtinListDir},
    {"_exists", fs::builtinExists},
    {"_cd", fs::builtinCd},
    {"_isdir", fs::builtinIsDir},
    {"_isfile", fs::builtinIsFile},
    {"_base64encode", encode::builtinBase64Encode},
    {"_base64decode", encode::builtinBase64Decode},
    {"_whereami", fs::builtinWhereAmI},
    {"eval", builtinEval},
};

// The colour constants: ANSI select-graphic-rendition sequences.
constexpr std::pair<const char*, const char*> colourTable[] = {
    {"__RED", "\x1b[31m"}, {"__RESET", "\x1b[0m"}, {"__BLUE", "\x1b[34m"},
    {"__GREEN", "\x1b[32m"}, {"__YELLOW", "\x1b[33m"},
};

constexpr BuiltinEntry windowTable[] = {
    {"__initwin", window::builtinInitWin},   {"__closewin", window::builtinCloseWin},
    {"__getkey", window::builtinGetKey},     {"__setpixel", window::builtinSetPixel},
    {"__winupdate", window::builtinWinUpdate},
};

void registerNative(const BuiltinEntry& entry) {
    Ref<Value> builtin = Value::create();
    builtin->typeName = Tag::Cfunc;
    builtin->rare().native = entry.native;
    globalbuiltins::add(intern(entry.name), std::move(builtin));
}

} // namespace

void RegisterBuiltins() {
    for (const auto& entry : builtinTable)
        registerNative(entry);
    for (const auto& [name, sequence] : colourTable)
        globalbuiltins::add(intern(name), Value::createCopy(Value::string(std::string(sequence))));
    for (const auto& entry : windowTable)
        registerNative(entry);
}

} // namespace brix::builtins
