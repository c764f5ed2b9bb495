#include "interp/engine.h"
#include "interp/statements.h"

namespace brix::interp {

using namespace value;

void bracketStore(const std::string& target, const Text& valueToken, const Scope& scope) {
    // name[key] = value is the method call  $(name -> "setsqbr")$((key) (value))
    size_t bracket = target.find('[');
    if (bracket == std::string::npos || bracket + 1 >= target.size())
        return;
    std::string name = target.substr(0, bracket);
    std::string key = target.substr(bracket + 1, target.size() - bracket - 2);
    Text token("$(" + name + " -> \"setsqbr\")$((" + key + ") (" + valueToken.str() + "))");
    call(token, scope);
}

} // namespace brix::interp
