#include "Common/RunCatch.h"

#include "Common/HalvaneException.h"

#include <log4cxx/logger.h>

#include <mutex>
#include <vector>

namespace RunCatch {
namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("Common.RunCatch"));

void defaultHandler(const std::string& text) {
    LOG4CXX_ERROR(logger, "Caught exception: " << text);
}

// This library's own list; hidden like everything of the common code, so the copies
// linked into other libraries stay apart.
struct HandlerList {
    std::mutex mutex;
    std::vector<ExceptionHandler> handlers{ExceptionHandler(defaultHandler)};
};

HandlerList& handlerList() {
    static HandlerList* list = new HandlerList();  // never destroyed: reports may come during shutdown
    return *list;
}

std::vector<ExceptionHandler> handlersSnapshot() {
    HandlerList& list = handlerList();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.handlers;
}

}  // namespace

void addExceptionHandler(ExceptionHandler handler) {
    if (!handler)
        return;
    HandlerList& list = handlerList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.handlers.push_back(std::move(handler));
}

void handleCurrentException(bool rethrow) {
    const std::exception_ptr current = std::current_exception();
    const std::string text = exceptionText(current);
    for (const auto& handler : handlersSnapshot()) {
        try {
            handler(text);
        } catch (...) {
            // A failing handler must not hide the report from the others.
        }
    }
    if (rethrow && current)
        std::rethrow_exception(current);
}

std::string exceptionText(std::exception_ptr exception) noexcept {
    if (!exception)
        return {};
    try {
        try {
            std::rethrow_exception(exception);
        } catch (const HalvaneExceptionBase& e) {
            return e.fullMessageUtf8();
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "(...) No details";
        }
    } catch (...) {
        // Building the text itself failed (out of memory).
    }
    try {
        return "(...) No details";
    } catch (...) {
        return {};
    }
}

std::string exceptionToString(std::exception_ptr exception) noexcept {
    return exceptionText(exception);
}

}  // namespace RunCatch
