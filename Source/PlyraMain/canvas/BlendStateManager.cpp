/*
 * Runs one worker thread that calls the callback and emits blendReady after each call that came
 * back without an exception. setDirty raises a counter and a wake flag; the worker zeroes both
 * just before it calculates, so a request that arrives during the callback stays in the counter
 * and brings another round, while the flag wakes a sleeping worker. The counter's mutex and the
 * wake mutex are never held together, so their order does not matter.
 */
#include "PlyraMain/canvas/BlendStateManager.h"
#include "Common/RunCatch.h"
#include <log4cxx/logger.h>
#include <system_error>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.BlendStateManager");
}

BlendStateManager::BlendStateManager(Callback callback) : m_callback(std::move(callback)) {}

BlendStateManager::~BlendStateManager() {
    stop();
}

void BlendStateManager::start() {
    resetDirtyCount();
    std::lock_guard<std::mutex> startStop(m_startStopMutex);
    if (m_running.load())
        return;
    // Set before the thread exists, because the loop returns as soon as it reads false. The catch
    // below takes it back, so that a later start can try again.
    m_running = true;
    std::promise<bool> started;
    std::future<bool> begun = started.get_future();
    try {
        m_thread = std::make_unique<std::thread>(&BlendStateManager::calculateBlendThread, this, std::move(started));
    } catch (...) {
        m_running = false;
        throw;
    }
    begun.wait();
}

void BlendStateManager::stop() {
    std::lock_guard<std::mutex> startStop(m_startStopMutex);
    if (!m_thread || !m_running.load())
        return;
    // Lowered before the wake-up: a worker woken first could still read true, go back to sleep and
    // leave the join waiting for good.
    m_running = false;
    {
        std::lock_guard<std::mutex> wake(m_wakeMutex);
        m_wake = true;
    }
    m_wakeCondition.notify_all();
    m_thread->join();  // from the calculation thread itself: std::system_error (deadlock)
    m_thread.reset();
}

bool BlendStateManager::isDirty() const {
    return getDirtyCount() > 0;
}

void BlendStateManager::setDirty() {
    incrementDirtyCount();
    {
        std::lock_guard<std::mutex> wake(m_wakeMutex);
        m_wake = true;
    }
    m_wakeCondition.notify_all();
}

void BlendStateManager::calculateBlendThread(std::promise<bool> started) {
    started.set_value(true);
    resetDirtyCount();
    int pending = 1;  // every start begins with one calculation
    for (;;) {
        if (!m_running.load())
            return;
        if (pending > 0) {
            {
                // Cleared before the callback, not after it: three requests during a calculation
                // then leave the count at 3, and one further round serves them all.
                std::lock_guard<std::mutex> dirty(m_dirtyMutex);
                m_dirtyCount = 0;
                m_wake = false;
            }
            const bool calculated = RunCatch::run([this] {
                if (m_callback)
                    m_callback();
            });
            if (!m_running.load())
                return;
            if (calculated)
                Q_EMIT blendReady();
            else
                LOG4CXX_WARN(logger, "The blend calculation failed; waiting for the next request");
        }
        pending = getDirtyCount();
        if (pending != 0)
            continue;
        // The wake-up is used up here: a request that a calculation has already covered
        // would otherwise leave the flag set and the loop spinning.
        std::unique_lock<std::mutex> wake(m_wakeMutex);
        // The flag catches a request made between reading the count and this wait. After the
        // wake-up pending is still 0, so the next pass just rereads the count and the one after it
        // calculates.
        m_wakeCondition.wait(wake, [this] { return m_wake.load(); });
        m_wake = false;
    }
}

int BlendStateManager::getDirtyCount() const {
    // Read under the mutex: the count is written by other threads.
    std::lock_guard<std::mutex> dirty(m_dirtyMutex);
    return m_dirtyCount;
}

void BlendStateManager::incrementDirtyCount() {
    std::lock_guard<std::mutex> dirty(m_dirtyMutex);
    ++m_dirtyCount;
}

void BlendStateManager::resetDirtyCount() {
    std::lock_guard<std::mutex> dirty(m_dirtyMutex);
    m_dirtyCount = 0;
}
