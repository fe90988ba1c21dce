#include "System/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace Halvane {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

// Replaced whole, so a writer keeps the sink it took while another thread installs a new one.
std::shared_ptr<const DebugOutputSink>& currentSink() {
    static std::shared_ptr<const DebugOutputSink> sink;
    return sink;
}

void writeToStandardError(std::string_view text) {
    const char* wanted = std::getenv("HALVANE_DEBUG_OUTPUT");
    if (!wanted || std::strcmp(wanted, "1") != 0)
        return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void outputDebugString(std::string_view text) {
    std::shared_ptr<const DebugOutputSink> sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = currentSink();
    }
    if (sink)
        (*sink)(text);
    else
        writeToStandardError(text);
}

DebugOutputSink setDebugOutputSink(DebugOutputSink sink) {
    auto next = sink ? std::make_shared<const DebugOutputSink>(std::move(sink)) : nullptr;
    std::shared_ptr<const DebugOutputSink> previous;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        previous = std::exchange(currentSink(), std::move(next));
    }
    return previous ? *previous : DebugOutputSink();
}

}  // namespace Halvane
