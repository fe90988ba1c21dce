/*
 * Runs queued jobs on a fixed number of threads. run() appends to the queue and wakes one worker,
 * and each worker takes jobs from the front until the pool is stopping and the queue is empty. The
 * queue, the stop flag and the thread list share one mutex, which is never held while a job runs
 * or a thread is joined.
 */
#include "DeviceHub/ThreadPool.h"

#include "Common/HalvaneException.h"

#include <log4cxx/logger.h>

#include <algorithm>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.DeviceHub.ThreadPool");

int workersFor(int requested) {
    if (requested > 0)
        return requested;
    // Zero and negative requests both land here. hardware_concurrency() may answer 0 when the
    // count is unknown, hence the minimum of 1.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
}  // namespace

ThreadPool::ThreadPool(int workerCount) : m_workerCount(workersFor(workerCount)) {}

ThreadPool::~ThreadPool() {
    stop();
}

void ThreadPool::start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_workers.empty())
        return;
    // Must be cleared before the workers start, or after an earlier stop() they would leave as
    // soon as the queue was empty.
    m_stopping = false;
    for (int i = 0; i < m_workerCount; ++i)
        m_workers.emplace_back(&ThreadPool::work, this);
}

void ThreadPool::run(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ThreadPool::stop() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // A job that stops its own pool cannot join its own worker: that worker stays listed and
        // the next stop() from another thread joins it.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->get_id() == std::this_thread::get_id()) {
                ++it;
            } else {
                // Moving the threads out under the lock means that concurrent stop() calls never
                // join the same thread twice.
                workers.push_back(std::move(*it));
                it = m_workers.erase(it);
            }
        }
    }
    m_wake.notify_all();
    // Joined without the lock, because the workers need it to drain the queue.
    for (std::thread& worker : workers)
        worker.join();
}

void ThreadPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;  // stopping, and everything queued has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // An exception that escaped a thread function would terminate the process, so every kind
        // ends here. The lock is already released, so a job may call run() itself.
        try {
            if (job)
                job();
        } catch (const HalvaneExceptionBase& e) {
            LOG4CXX_ERROR(logger, "A pool job failed: " << e.fullMessageUtf8());
        } catch (const std::exception& e) {
            LOG4CXX_ERROR(logger, "A pool job failed: " << e.what());
        } catch (...) {
            LOG4CXX_ERROR(logger, "A pool job failed with an unknown exception");
        }
    }
}
