/*
 * Rewrites a bracket assignment as the text of a "setsqbr" method call, kept on the statement so
 * that later runs go straight to the call.
 */
#include "interp/engine.h"
#include "interp/statements.h"

namespace brix::interp {

using namespace value;

void bracketStore(const PreparedStatement& statement, const Scope& scope) {
    // name[key] = value is the method call  $(name -> "setsqbr")$((key) (value))
    if (statement.bracketCall.empty()) {
        std::string target = innerText(statement.tokens[0].view());
        size_t bracket = target.find('[');
        // A target ending at its "[" stops here too, since the key length below would wrap around.
        if (bracket == std::string::npos || bracket + 1 >= target.size())
            return;
        std::string name = target.substr(0, bracket);
        // For "a[12]", 5 - 1 - 2 gives the two characters "12".
        std::string key = target.substr(bracket + 1, target.size() - bracket - 2);
        statement.bracketCall =
            Text("$(" + name + " -> \"setsqbr\")$((" + key + ") (" + statement.tokens[2].str() + "))");
    }
    call(statement.bracketCall, scope);
}

} // namespace brix::interp
