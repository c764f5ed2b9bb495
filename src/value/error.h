#pragma once

#include <stdexcept>
#include <string>

namespace brix::value {

// The one error BRIX raises itself. Nothing in the language catches it: it
// ends the process, which reports the message and the statement being run.
// Conversions raise the standard library's own errors instead ("stoi",
// "stold"), which end the process the same way.
class BrixError : public std::runtime_error {
public:
    explicit BrixError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace brix::value
