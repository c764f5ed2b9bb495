#include "value/object_text.h"

namespace brix::value {

// Placeholder until the class snapshot writer lands.
std::string writeClassSnapshot(const Scope&) { return "C()"; }

} // namespace brix::value
