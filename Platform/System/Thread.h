#pragma once

#include "System/Export.h"
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Halvane {

/// A thread that can be joined with a time-out. join(timeout) answers false when the thread
/// is still running then, and leaves it running; the destructor always joins, so nothing is
/// ever detached. The owner calls join; isFinished() may be read from any thread.
class PLATFORMSYSTEM_EXPORT Thread {
public:
    explicit Thread(std::function<void()> body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Waits at most `timeout` for the body to end: true when it ended and the thread is joined.
    bool join(std::chrono::milliseconds timeout);
    /// Waits for the body to end and joins the thread.
    void join();
    bool isFinished() const;

private:
    struct State {
        std::mutex mutex;  // guards finished
        std::condition_variable ended;
        bool finished = false;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace Halvane
