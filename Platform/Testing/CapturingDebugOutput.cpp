/*
 * Swaps the process's debug output sink for one that appends each text to a shared list, and puts
 * the former sink back on destruction. Writers and readers meet in the Shared block, whose mutex
 * guards the list and whose condition variable wakes waitFor().
 */
#include "Testing/CapturingDebugOutput.h"

#include <algorithm>

namespace PlatformTesting {

CapturingDebugOutput::CapturingDebugOutput() : m_shared(std::make_shared<Shared>()) {
    // The sink holds the texts by a shared pointer: a writer that took it just before the
    // capture ends still writes into live memory.
    std::shared_ptr<Shared> shared = m_shared;
    // The lambda captures the shared block and not `this`, so it does not depend on this object's
    // lifetime.
    m_previous = Halvane::setDebugOutputSink([shared](std::string_view text) {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->texts.emplace_back(text);
        }
        shared->added.notify_all();
    });
}

CapturingDebugOutput::~CapturingDebugOutput() {
    Halvane::setDebugOutputSink(std::move(m_previous));
}

// Returns a copy, so the caller can walk it while other threads go on writing.
std::vector<std::string> CapturingDebugOutput::texts() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->texts;
}

int CapturingDebugOutput::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return static_cast<int>(std::count(m_shared->texts.begin(), m_shared->texts.end(), text));
}

// A text shorter than the prefix does not match; an empty prefix matches as soon as one text is
// there.
bool CapturingDebugOutput::containsPrefix(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return std::any_of(m_shared->texts.begin(), m_shared->texts.end(),
                       [&](const std::string& t) { return t.compare(0, prefix.size(), prefix) == 0; });
}

bool CapturingDebugOutput::waitFor(const std::string& text, int atLeast, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    // The predicate counts for itself because count() would lock the mutex this thread already
    // holds. It is tested before the first wait, so texts written earlier count too.
    return m_shared->added.wait_for(
        lock, timeout, [&] { return std::count(m_shared->texts.begin(), m_shared->texts.end(), text) >= atLeast; });
}

void CapturingDebugOutput::clear() {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->texts.clear();
}

}  // namespace PlatformTesting
