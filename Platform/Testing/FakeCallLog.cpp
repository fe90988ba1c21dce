/*
 * Keeps the calls in one list behind a mutex. Readers work on a copy taken by calls() or count
 * under the lock, and append() wakes the threads in waitForCount().
 */
#include "Testing/FakeCallLog.h"

namespace PlatformTesting {

std::wstring FakeCall::text() const {
    return interface + L"::" + operation + L"(" + arguments + L")";
}

void FakeCallLog::append(FakeCall call) {
    {
        // The inner scope ends the lock before the notify, so a woken waiter does not run straight
        // into a held mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    m_appended.notify_all();
}

std::vector<FakeCall> FakeCallLog::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::wstring> FakeCallLog::texts() const {
    std::vector<std::wstring> result;
    // calls() takes the lock and returns a copy, so the texts are built without holding it.
    for (const auto& call : calls())
        result.push_back(call.text());
    return result;
}

std::vector<std::wstring> FakeCallLog::texts(const std::wstring& interface) const {
    std::vector<std::wstring> result;
    for (const auto& call : calls())
        if (call.interface == interface)
            result.push_back(call.text());
    return result;
}

// The caller must hold m_mutex. count() and the predicate of waitForCount() share this because the
// mutex is not recursive.
int FakeCallLog::countLocked(const std::wstring& interface, const std::wstring& operation) const {
    int count = 0;
    for (const auto& call : m_calls)
        if (call.interface == interface && call.operation == operation)
            ++count;
    return count;
}

int FakeCallLog::count(const std::wstring& interface, const std::wstring& operation) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return countLocked(interface, operation);
}

// Relies on the flag stored with each call, so a later release does not turn earlier calls into
// violations.
std::vector<FakeCall> FakeCallLog::violations() const {
    std::vector<FakeCall> result;
    for (const auto& call : calls())
        if (call.afterRelease)
            result.push_back(call);
    return result;
}

bool FakeCallLog::waitForCount(const std::wstring& interface, const std::wstring& operation, int atLeast,
                               std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate runs before the first wait: calls already logged count, and an `atLeast` of 0
    // returns true at once.
    return m_appended.wait_for(lock, timeout, [&] { return countLocked(interface, operation) >= atLeast; });
}

// Waiters are not woken; after this they count only the calls appended from here on.
void FakeCallLog::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

}  // namespace PlatformTesting
