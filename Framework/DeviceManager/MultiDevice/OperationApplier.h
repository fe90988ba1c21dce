#pragma once

#include "DeviceManager/MultiDevice/Operation.h"
#include "DeviceHub/ThreadPool.h"
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

/// Asks for an applier without a pool (OperationApplier's second constructor).
struct OnCallingThread {};
inline constexpr OnCallingThread onCallingThread{};

/// Applies an operation to every registered member at once on a thread pool and waits until
/// each is done. The members are borrowed: the applier never deletes one. An applier without a
/// pool calls the members one after another on the caller's thread instead.
///
/// Thread rule: any thread may call apply, add, remove and clear; one lock serialises them, so
/// a second fan-out (or a change of the members) waits until the running fan-out has finished.
template <class T>
class OperationApplier {
public:
    /// Uses `pool` without owning it; null: a pool of its own, one worker per hardware thread.
    explicit OperationApplier(ThreadPool* pool) : m_pool(pool) {
        if (!m_pool) {
            m_ownPool = std::make_unique<ThreadPool>(-1);
            m_ownPool->start();
            m_pool = m_ownPool.get();
        }
    }
    /// Without a pool: apply calls the members in address order on the calling thread.
    explicit OperationApplier(OnCallingThread) : m_pool(nullptr) {}
    /// Stops an owned pool; the members are left alone.
    ~OperationApplier() {
        if (m_ownPool)
            m_ownPool->stop();
    }
    OperationApplier(const OperationApplier&) = delete;
    OperationApplier& operator=(const OperationApplier&) = delete;

    void add(T member) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_registered.insert(member);
    }
    void remove(T member) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_registered.erase(member);
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_registered.clear();
    }

    /// Runs `operation` once per member, the members concurrently; returns when every member is
    /// done. An exception from one member is discarded, the others are still called.
    /// Without a pool the members are called in address order on this thread, and the first
    /// exception ends the walk and reaches the caller.
    void apply(Operation<T>& operation) {
        std::lock_guard<std::mutex> lock(m_mutex);  // held through the wait
        if (m_registered.empty())
            return;
        operation.addReference();
        const Reference reference{operation};
        if (!m_pool) {
            for (T member : m_registered)
                operation.apply(member);
            return;
        }
        Completion completion;
        completion.outstanding = static_cast<int>(m_registered.size());
        std::vector<Task> tasks;
        tasks.reserve(m_registered.size());
        for (T member : m_registered)
            tasks.push_back(Task{member, &operation, &completion});
        for (Task& task : tasks)
            m_pool->run([&task] { runTask(task); });
        {
            std::unique_lock<std::mutex> wait(completion.mutex);
            completion.done.wait(wait, [&completion] { return completion.outstanding == 0; });
        }
    }

private:
    // The applier's reference on the operation for one fan-out, given back however it ends.
    struct Reference {
        Operation<T>& operation;
        ~Reference() { operation.releaseReference(); }
    };
    // One fan-out's count of members not yet done; on the caller's stack for the length of apply.
    struct Completion {
        std::mutex mutex;  // guards outstanding
        std::condition_variable done;
        int outstanding = 0;
    };
    struct Task {
        T member;
        Operation<T>* operation;
        Completion* completion;
    };

    static void runTask(Task& task) {
        try {
            task.operation->apply(task.member);
        } catch (...) {
            // A member's failure stays with that member; the group call goes on.
        }
        // Notified under the lock: the waiter cannot leave apply (and free the completion)
        // before this job has let go of it.
        std::lock_guard<std::mutex> lock(task.completion->mutex);
        if (--task.completion->outstanding == 0)
            task.completion->done.notify_all();
    }

    std::set<T> m_registered;  // guarded by m_mutex
    std::mutex m_mutex;
    std::unique_ptr<ThreadPool> m_ownPool;
    ThreadPool* m_pool;  // null: the members are called on the caller's thread
};
