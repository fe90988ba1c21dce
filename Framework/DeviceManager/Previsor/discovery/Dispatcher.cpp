/*
 * Runs queued callables on one thread, waiting in poll() on their descriptors. Adding a task puts
 * a reference-counted Context in a mutex-guarded list and signals an eventfd; the loop then copies
 * the unfinished tasks into its own wait set, so it polls and runs them without holding the lock.
 * Immediate tasks run as a batch before any polling. Otherwise one ready descriptor is served per
 * turn, and the quit event only when none is ready. A Context lives until the creator's handle,
 * the list and the wait set have let go of it.
 */
#include "DeviceManager/Previsor/discovery/Dispatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace {

// One wait can cover 64 handles; the wake event takes one of them.
constexpr std::size_t maxHandleTasks = 63;
constexpr std::size_t maxImmediateTasks = 64;

// Adds one to the eventfd counter, which makes it readable. Only an interrupted write is repeated;
// one refused because the counter is full needs no retry, since the descriptor is readable
// already.
void signalFd(int fd) {
    const uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// One read resets the counter to zero, so several wakes before a turn cost a single rebuild.
void drainFd(int fd) {
    uint64_t count = 0;
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

int makeEventFd() {
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("eventfd failed");
    return fd;
}

}  // namespace

const char* Dispatcher::TooManyTasks::what() const noexcept {
    return "too many tasks";
}

Dispatcher::Task::~Task() = default;

class Dispatcher::Context : public Dispatcher::Task {
public:
    Context(Dispatcher& dispatcher, int handle, bool repeat, int ownedTimer, std::function<void()> callable)
        : m_dispatcher(dispatcher), m_handle(handle), m_repeat(repeat), m_ownedTimer(ownedTimer),
          m_callable(std::move(callable)) {}

    // The flags are set before the wake so that the loop sees them when it rebuilds. release()
    // comes last because it may delete this object. The dispatcher must still exist here, which a
    // plain release() does not need.
    void cancel() override {
        m_cancelled = true;
        m_finished = true;
        // The loop drops it at its next rebuild; until then it skips it.
        m_dispatcher.wake();
        release();
    }
    void addRef() override { ++m_references; }
    void release() override {
        if (--m_references == 0)
            delete this;
    }

    int handle() const { return m_handle; }
    bool repeats() const { return m_repeat; }
    bool finished() const { return m_finished; }
    void finish() { m_finished = true; }
    bool cancelled() const { return m_cancelled; }
    void runTask() { m_callable(); }

private:
    ~Context() override {
        if (m_ownedTimer >= 0)
            ::close(m_ownedTimer);
    }

    Dispatcher& m_dispatcher;
    std::atomic<int> m_references{1};  // the creator's
    const int m_handle;                // -1: an immediate task
    const bool m_repeat;
    const int m_ownedTimer;
    std::function<void()> m_callable;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelled{false};
};

// The task held before is let go, not cancelled, so it still runs.
Dispatcher::TaskHandle& Dispatcher::TaskHandle::operator=(TaskHandle&& other) noexcept {
    if (this != &other) {
        reset();
        m_task = other.m_task;
        other.m_task = nullptr;
    }
    return *this;
}

void Dispatcher::TaskHandle::reset() {
    if (m_task)
        std::exchange(m_task, nullptr)->release();
}

void Dispatcher::TaskHandle::cancel() {
    if (m_task)
        std::exchange(m_task, nullptr)->cancel();
}

int Dispatcher::monotonicTimer(std::chrono::milliseconds delay) {
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("CreateWaitableTimer failed");
    // The interval stays zero, so the timer fires once. A delay of 1500 ms gives 1 s and 500000000
    // ns; a negative delay counts as zero.
    itimerspec due{};
    const long long ms = delay.count() > 0 ? delay.count() : 0;
    due.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    due.it_value.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    if (ms == 0)
        due.it_value.tv_nsec = 1;  // a zero due time would disarm the timer
    if (::timerfd_settime(fd, 0, &due, nullptr) != 0) {
        ::close(fd);
        throw std::runtime_error("CreateWaitableTimer failed");
    }
    return fd;
}

Dispatcher::Dispatcher(TimerFactory timers) : m_timers(std::move(timers)), m_wakeFd(makeEventFd()) {
    m_quitFd = makeEventFd();
    signalFd(m_wakeFd);  // the first turn builds the wait set
}

Dispatcher::~Dispatcher() {
    clearWaitSet();
    for (Context* task : m_tasks)
        task->release();
    ::close(m_wakeFd);
    ::close(m_quitFd);
}

Dispatcher::TaskHandle Dispatcher::add(Context* context) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A new Context starts with one reference, which goes to the returned handle. This second
        // one keeps the task alive when the caller drops the handle at once.
        context->addRef();  // the task list's
        m_tasks.push_back(context);
    }
    wake();
    return TaskHandle(context);
}

Dispatcher::TaskHandle Dispatcher::post(std::function<void()> task) {
    return add(new Context(*this, -1, false, -1, std::move(task)));
}

Dispatcher::TaskHandle Dispatcher::postAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    int timer = -1;
    try {
        timer = m_timers(delay);
    } catch (...) {
        throw std::runtime_error("CreateWaitableTimer failed");
    }
    if (timer < 0)
        throw std::runtime_error("CreateWaitableTimer failed");
    // The timer is passed twice: as the descriptor to poll and as the one the Context closes when
    // its last reference goes.
    return add(new Context(*this, timer, false, timer, std::move(task)));
}

// fd must not be negative, since a negative handle marks an immediate task, and it must stay open
// while the task is active. The Context does not close it.
Dispatcher::TaskHandle Dispatcher::postOnHandle(bool repeat, int fd, std::function<void()> task) {
    return add(new Context(*this, fd, repeat, -1, std::move(task)));
}

void Dispatcher::wake() {
    signalFd(m_wakeFd);
}

void Dispatcher::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    // The loop may be asleep in poll() without a time-out and would not look at the flag
    // otherwise.
    wake();
}

void Dispatcher::postQuit() {
    signalFd(m_quitFd);
}

void Dispatcher::clearWaitSet() {
    for (Context* task : m_handleTasks)
        task->release();
    for (Context* task : m_immediateTasks)
        task->release();
    m_handleTasks.clear();
    m_immediateTasks.clear();
}

// Drops finished tasks from the list, then gives the others a further reference for their place in
// the wait set, in the order they were added. The limit is checked before adding, so 63 handle
// tasks fit and the 64th throws.
void Dispatcher::rebuildWaitSet() {
    clearWaitSet();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Context*> kept;
    for (Context* task : m_tasks) {
        if (task->finished()) {
            task->release();
            continue;
        }
        kept.push_back(task);
    }
    m_tasks.swap(kept);
    for (Context* task : m_tasks) {
        auto& slots = task->handle() >= 0 ? m_handleTasks : m_immediateTasks;
        const std::size_t limit = task->handle() >= 0 ? maxHandleTasks : maxImmediateTasks;
        if (slots.size() == limit)
            throw TooManyTasks();
        task->addRef();
        slots.push_back(task);
    }
}

void Dispatcher::run() {
    // The flag is not set back, so a dispatcher can be run only once.
    if (m_running.exchange(true))
        return;
    std::vector<pollfd> polled;
    auto stopRequested = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopRequested;
    };
    while (!stopRequested()) {
        if (!m_immediateTasks.empty()) {
            const std::vector<Context*> batch = m_immediateTasks;
            for (Context* task : batch) {
                // An earlier task of the same batch may have cancelled this one.
                if (task->cancelled())
                    continue;
                task->finish();
                // The wait set's reference keeps the task alive even if the callable drops or
                // cancels its own handle.
                task->runTask();
            }
            rebuildWaitSet();
            continue;
        }
        polled.clear();
        polled.push_back(pollfd{m_wakeFd, POLLIN, 0});
        for (Context* task : m_handleTasks)
            polled.push_back(pollfd{task->handle(), POLLIN, 0});
        polled.push_back(pollfd{m_quitFd, POLLIN, 0});
        // Handles first without waiting, then wait for them and the quit message together.
        int ready = ::poll(polled.data(), polled.size(), 0);
        if (ready == 0)
            ready = ::poll(polled.data(), polled.size(), -1);
        if (ready < 0)
            continue;  // interrupted
        if (polled[0].revents) {
            drainFd(m_wakeFd);
            rebuildWaitSet();
            continue;
        }
        // The wake event sits at index 0, task i at i + 1 and the quit event last: with two tasks
        // it is at 3. The first ready task in adding order is served; others wait for a later
        // turn.
        Context* signalled = nullptr;
        for (std::size_t i = 0; i < m_handleTasks.size(); ++i)
            if (polled[i + 1].revents) {
                signalled = m_handleTasks[i];
                break;
            }
        if (signalled) {
            if (signalled->cancelled()) {
                rebuildWaitSet();
                continue;
            }
            const bool repeats = signalled->repeats();
            if (!repeats)
                signalled->finish();
            signalled->runTask();
            if (!repeats)
                rebuildWaitSet();
            continue;
        }
        // Reached only when no handle was ready, which puts pending input ahead of the quit event.
        if (polled.back().revents) {
            drainFd(m_quitFd);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopRequested = true;
        }
    }
}
