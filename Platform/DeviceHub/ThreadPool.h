#pragma once

#include "DeviceHub/Export.h"
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/// A fixed set of worker threads that run jobs in the order they were given. A job that
/// throws is logged and the worker goes on. run() and stop() may be called from any thread.
class PLATFORMDEVICEHUB_EXPORT ThreadPool {
public:
    /// `workerCount` -1: one worker per hardware thread (at least one).
    explicit ThreadPool(int workerCount);
    /// stop().
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Starts the workers (once; later calls do nothing until stop()).
    void start();
    /// Queues `job`; it runs once the pool is started.
    void run(std::function<void()> job);
    /// Runs what is queued, then joins the workers. The pool can be started again.
    void stop();
    int workerCount() const { return m_workerCount; }

private:
    void work();

    const int m_workerCount;
    std::mutex m_mutex;  // guards m_jobs, m_stopping and m_workers
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
