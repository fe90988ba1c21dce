#pragma once

#include <QSemaphore>
#include <exception>
#include <thread>
#include <vector>

namespace PlyraMainJobs {

/// Holds one permit of the model's device permits for its lifetime.
class PermitScope {
public:
    explicit PermitScope(QSemaphore& permits) : m_permits(permits) { m_permits.acquire(); }
    ~PermitScope() { m_permits.release(); }
    PermitScope(const PermitScope&) = delete;
    PermitScope& operator=(const PermitScope&) = delete;

private:
    QSemaphore& m_permits;
};

/// Starts one thread per item, in order, then joins them in the same order. When a thread
/// cannot be started no further one is, the started ones are joined and the failure is
/// rethrown. `work` must not throw.
template <class Item, class Work>
void runOneThreadEach(const std::vector<Item>& items, const Work& work) {
    std::vector<std::thread> threads;
    threads.reserve(items.size());
    std::exception_ptr failure;
    for (const Item& item : items) {
        try {
            threads.emplace_back([&work, &item] { work(item); });
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace PlyraMainJobs
