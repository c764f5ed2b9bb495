// Build-time tool: turns the bootstrap script, with the built-in shell and its
// credits script nested in it as base64, into a C++ header, byte for byte.
//
//   embed_text <bootstrap.BRIX> <shell.BRIX> <credits.BRIX> <output.h>
//
// The shell's "@CREDITS_BASE64@" becomes the base64 of the credits script;
// the bootstrap's "@SHELL_BASE64@" becomes the base64 of that shell.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "encode/base64.h"

namespace {

std::string readWhole(const char* path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "embed_text: cannot read %s\n", path);
        std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::string replaceOnce(std::string text, const std::string& marker, const std::string& replacement,
                        const char* where) {
    size_t at = text.find(marker);
    if (at == std::string::npos) {
        std::fprintf(stderr, "embed_text: %s lacks %s\n", where, marker.c_str());
        std::exit(1);
    }
    return text.replace(at, marker.size(), replacement);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: embed_text bootstrap shell credits output\n");
        return 1;
    }
    std::string credits = readWhole(argv[3]);
    std::string shell = replaceOnce(readWhole(argv[2]), "@CREDITS_BASE64@", brix::encode::encodeBase64(credits),
                                    argv[2]);
    std::string bootstrapSource = readWhole(argv[1]);
    std::string shellBase64 = brix::encode::encodeBase64(shell);
    size_t shellAt = bootstrapSource.find("@SHELL_BASE64@");
    std::string bootstrap = replaceOnce(bootstrapSource, "@SHELL_BASE64@", shellBase64, argv[1]);

    std::ostringstream header;
    header << "// Generated from src/start/bootstrap.BRIX, shell.BRIX and credits.BRIX by\n"
              "// embed_text at build time. Do not edit: edit those files.\n"
              "#pragma once\n\n#include <string_view>\n\nnamespace brix::start {\n\n"
              "inline constexpr char bootstrapBytes[] = {";
    for (size_t index = 0; index < bootstrap.size(); ++index)
        header << (index % 16 == 0 ? "\n    " : " ") << static_cast<int>(static_cast<signed char>(bootstrap[index]))
               << ",";
    header << "\n    0};\n\n"
              "// The bootstrap script.\n"
              "inline constexpr std::string_view bootstrapText(bootstrapBytes, "
           << bootstrap.size()
           << ");\n\n"
              "// The base64 text of the built-in shell, as the bootstrap binds it to REPL.\n"
              "inline constexpr std::string_view shellBase64 = bootstrapText.substr("
           << shellAt << ", " << shellBase64.size() << ");\n\n} // namespace brix::start\n";
    std::ofstream out(argv[4], std::ios::binary);
    out << header.str();
    return out ? 0 : 1;
}
