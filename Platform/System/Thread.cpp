/*
 * Runs a body on a std::thread and publishes its end through a shared flag and condition, which is
 * what makes a timed join possible.
 */
#include "System/Thread.h"

#include <log4cxx/logger.h>

#include <exception>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.System.Thread");

}  // namespace

namespace Halvane {

Thread::Thread(std::function<void()> body) : m_state(std::make_shared<State>()) {
    m_thread = std::thread([state = m_state, body = std::move(body)] {
        try {
            // An exception leaving a std::thread's function would terminate the process, so both
            // handlers log it and the flag below is still set.
            body();
        } catch (const std::exception& e) {
            LOG4CXX_ERROR(logger, "A thread ended with an exception: " << e.what());
        } catch (...) {
            LOG4CXX_ERROR(logger, "A thread ended with an unknown exception");
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
        state->ended.notify_all();
    });
}

Thread::~Thread() {
    join();
}

bool Thread::join(std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        // The predicate covers a body that ended before this wait began, when the notification has
        // already passed.
        if (!m_state->ended.wait_for(lock, timeout, [this] { return m_state->finished; }))
            return false;
    }
    join();
    return true;
}

void Thread::join() {
    // A joined thread is no longer joinable, so repeated joins and the destructor after them do
    // nothing.
    if (m_thread.joinable())
        m_thread.join();
}

bool Thread::isFinished() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->finished;
}

}  // namespace Halvane
