#pragma once

#include "DeviceManager/Previsor/Export.h"
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

/// A small single-threaded event loop: tasks run on the thread that calls run(), at the next
/// turn, after a delay, or whenever a file descriptor becomes readable (an eventfd, a timerfd, a
/// socket: a "handle"). Handles are served before the quit message.
///
/// Thread rule: run() and every task run on one thread; post, postAfter, postOnHandle, cancel,
/// stop and postQuit may be called from any thread (the task list is guarded by one mutex and
/// the loop is woken to rebuild what it waits on).
class PREVISOR_EXPORT Dispatcher {
public:
    /// More handle tasks (63) or immediate tasks (64) than one turn can wait on.
    class PREVISOR_EXPORT TooManyTasks : public std::exception {
    public:
        const char* what() const noexcept override;
    };

    /// A task's own reference counting and cancelling.
    class PREVISOR_EXPORT Task {
    public:
        virtual ~Task();
        /// Marks the task finished (it does not run again), wakes the loop and releases the
        /// caller's reference.
        virtual void cancel() = 0;
        virtual void addRef() = 0;
        virtual void release() = 0;
    };

    /// The creator's reference to a task: released when the handle goes, or by cancel().
    class PREVISOR_EXPORT TaskHandle {
    public:
        TaskHandle() = default;
        explicit TaskHandle(Task* task) : m_task(task) {}
        TaskHandle(TaskHandle&& other) noexcept : m_task(other.m_task) { other.m_task = nullptr; }
        TaskHandle& operator=(TaskHandle&& other) noexcept;
        TaskHandle(const TaskHandle&) = delete;
        TaskHandle& operator=(const TaskHandle&) = delete;
        ~TaskHandle() { reset(); }
        /// Drops the reference; the task still runs.
        void reset();
        /// The task never runs (again).
        void cancel();
        explicit operator bool() const { return m_task != nullptr; }

    private:
        Task* m_task = nullptr;
    };

    /// Makes the descriptor a delayed task waits on: readable once the delay has passed. The
    /// task owns it and closes it. Throws when no timer can be made.
    using TimerFactory = std::function<int(std::chrono::milliseconds delay)>;
    /// A timerfd on the monotonic clock.
    static int monotonicTimer(std::chrono::milliseconds delay);

    explicit Dispatcher(TimerFactory timers = &Dispatcher::monotonicTimer);
    /// Releases every task it still holds.
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    /// Runs `task` once at the next turn.
    TaskHandle post(std::function<void()> task);
    /// Runs `task` once after `delay`; std::runtime_error "CreateWaitableTimer failed" and
    /// nothing added when no timer can be made.
    TaskHandle postAfter(std::chrono::milliseconds delay, std::function<void()> task);
    /// Runs `task` when `fd` (the caller's) is readable: at every such turn with `repeat`, else once.
    TaskHandle postOnHandle(bool repeat, int fd, std::function<void()> task);

    /// Runs the loop on the calling thread until a stop; a second call returns at once. An
    /// exception from a task (or TooManyTasks) ends the loop and leaves here.
    void run();
    /// Ends the loop after the current turn; from any thread, also from inside a task.
    void stop();
    /// The quit message: served after the handles, it ends the loop as stop() does.
    void postQuit();

private:
    class Context;
    TaskHandle add(Context* context);
    void wake();
    void rebuildWaitSet();
    void clearWaitSet();

    const TimerFactory m_timers;
    std::mutex m_mutex;             // guards m_tasks and m_stopRequested
    int m_wakeFd;                   // eventfd; the loop rebuilds its wait set when it is readable
    int m_quitFd;                   // eventfd standing for the quit message
    std::vector<Context*> m_tasks;  // added, not yet finished; one reference each
    bool m_stopRequested = false;
    std::atomic<bool> m_running{false};
    // The wait set, touched by the loop's thread only; one reference per entry.
    std::vector<Context*> m_handleTasks;
    std::vector<Context*> m_immediateTasks;
};
