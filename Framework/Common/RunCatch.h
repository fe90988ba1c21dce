#pragma once

#include "Common/Export.h"
#include <exception>
#include <functional>
#include <string>

// Exception reporting at the edges where nothing may escape (callbacks, worker threads,
// device calls): the exception in flight becomes text and goes to this library's
// handlers. Each library that links the common code has a list of its own; it starts
// with the default handler, which logs "Caught exception: " and the text at error level
// on "Common.RunCatch".
namespace RunCatch {

using ExceptionHandler = std::function<void(const std::string& text)>;

/// Appends a handler to this library's list; handlers run in the order they were added.
COMMON_LOCAL void addExceptionHandler(ExceptionHandler handler);

/// To be called inside a catch-all handler: turns the exception in flight into text,
/// hands it to every handler in order, then rethrows it when `rethrow` is set.
COMMON_LOCAL void handleCurrentException(bool rethrow);

/// The text of a captured exception: the family's full text (UTF-8), else a standard
/// exception's what(), else "(...) No details"; empty for an empty pointer. Never throws.
COMMON_LOCAL std::string exceptionText(std::exception_ptr exception) noexcept;
/// The same under the name the device code uses.
COMMON_LOCAL std::string exceptionToString(std::exception_ptr exception) noexcept;

/// Runs `body`; an exception is reported through handleCurrentException(false).
/// Answers whether the body ran to its end.
template <typename Body>
bool run(Body&& body) {
    try {
        body();
        return true;
    } catch (...) {
        handleCurrentException(false);
        return false;
    }
}

}  // namespace RunCatch
