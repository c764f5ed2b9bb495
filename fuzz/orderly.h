#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "split/splitter.h"
#include "value/error.h"

namespace brix::fuzz {

// Reports an outcome that no BRIX input may have and aborts, so that
// libFuzzer keeps the input as a crash.
[[noreturn]] inline void unexpectedOutcome(const char* kind, const char* message) {
    std::fprintf(stderr, "brix fuzz: unexpected %s: %s\n", kind, message);
    std::fflush(stderr);
    std::abort();
}

// Runs `body` and accepts the orderly ends of reading or running BRIX text,
// the ones the program entry turns into exit status 1 or 51: BrixError, the
// conversions' std::invalid_argument and std::out_of_range whose message is
// "stoi" or "stold" with its detail after ": ", a file-system error and the
// splitter's ParserError.
// Any other exception (a std::length_error, an out_of_range from a container)
// is a fault in the interpreter and aborts. Returns true when `body` finished
// without an error.
template <class Body> bool runOrderly(Body&& body) {
    auto isConversionMessage = [](std::string_view message) {
        for (std::string_view name : {"stoi", "stold"})
            if (message == name || (message.starts_with(name) && message.substr(name.size()).starts_with(": ")))
                return true;
        return false;
    };
    try {
        body();
        return true;
    } catch (const split::ParserError&) {
    } catch (const value::BrixError&) {
    } catch (const std::filesystem::filesystem_error&) {
    } catch (const std::invalid_argument& error) {
        if (!isConversionMessage(error.what()))
            unexpectedOutcome("std::invalid_argument", error.what());
    } catch (const std::out_of_range& error) {
        if (!isConversionMessage(error.what()))
            unexpectedOutcome("std::out_of_range", error.what());
    } catch (const std::exception& error) {
        unexpectedOutcome("exception", error.what());
    } catch (...) {
        unexpectedOutcome("exception", "of unknown type");
    }
    return false;
}

} // namespace brix::fuzz
