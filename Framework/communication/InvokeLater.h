#pragma once

#include "communication/Export.h"
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Halvane {

/// One action scheduled to run once, after a delay, on a timer thread of its own. Destroying
/// the token cancels the action when it has not started, waits for it when it runs, and joins
/// the thread; never destroy a token from within its own action.
class DEVICELINK_EXPORT InvokeLaterToken {
public:
    InvokeLaterToken(std::function<void()> action, std::chrono::milliseconds delay);
    ~InvokeLaterToken();
    InvokeLaterToken(const InvokeLaterToken&) = delete;
    InvokeLaterToken& operator=(const InvokeLaterToken&) = delete;

private:
    void run(std::function<void()> action, std::chrono::milliseconds delay);

    bool m_cancelled = false;  // guarded by m_mutex
    std::condition_variable m_wake;
    std::mutex m_mutex;  // held while the action runs
    std::thread m_thread;
};

/// Schedules `action` after `delay`; an empty action raises std::logic_error("callback function
/// is nullptr"). An exception of the action is logged through RunCatch ("Caught exception: ").
DEVICELINK_EXPORT std::unique_ptr<InvokeLaterToken> invokeLater(std::function<void()> action,
                                                                std::chrono::milliseconds delay);

/// What schedules deferred actions; the reconnection strategy takes any such function.
using InvokeLaterFunction =
    std::function<std::unique_ptr<InvokeLaterToken>(std::function<void()>, std::chrono::milliseconds)>;

}  // namespace Halvane
