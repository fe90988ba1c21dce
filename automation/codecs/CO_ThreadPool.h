#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CO_ThreadPool;

/// One run of blocks to compress (command 1) or the order to stop (command 0). Created with new
/// and deleted by the worker that takes it.
class CO_ThreadTask {
public:
    enum Command { Stop = 0, Compress = 1 };

    /// Compresses the run: kind 7 YCoCg-DXT5, 4 DXT5, anything else DXT1. Other commands do nothing.
    void Execute();
    /// Writes "CO_ThreadTask    ->   " and what the task is, then CR LF, to the debugger output.
    void Print() const;

    int kind = 0;
    int command = Stop;
    int blockCount = 0;
    const uint8_t* input = nullptr;  // borrowed: the first 64-byte RGBA block
    uint8_t* output = nullptr;       // borrowed: the place of the first compressed block
    int outputStride = 0;
    int inputStride = 0;
};

/// One worker: a thread that polls its queue every 2 ms. AddTask may come from any thread; Start
/// and Stop belong to the pool's thread; Run is the worker's own.
class CO_Thread {
public:
    /// Starts a thread that runs `procedure`; throws std::system_error when it cannot.
    using ThreadStarter = std::function<std::thread(std::function<void()> procedure)>;

    CO_Thread() = default;
    ~CO_Thread();  // stops as Stop does
    CO_Thread(const CO_Thread&) = delete;
    CO_Thread& operator=(const CO_Thread&) = delete;

    /// Starts Run on a thread of `starter` for `pool`; false when there is no pool or the thread
    /// did not start (the worker then has no owner and no thread).
    bool Start(CO_ThreadPool* pool, const ThreadStarter& starter);
    /// Appends `task` (taking it) under the lock; nothing without a task.
    void AddTask(CO_ThreadTask* task);
    /// Queues a Stop task and waits for the thread: after 1000 ms it writes
    /// "CO_Thread::Stop: first timeout.\r\n", after 3000 ms more the second text, and then joins
    /// all the same, so that no worker outlives its pool. Tasks still queued are deleted unrun.
    void Stop();
    /// The two waits of Stop (1000 and 3000 ms unless set; tests shorten them).
    void SetStopWaits(std::chrono::milliseconds first, std::chrono::milliseconds second);

private:
    void Run();

    std::chrono::milliseconds m_firstStopWait{1000};
    std::chrono::milliseconds m_secondStopWait{3000};

    std::thread m_thread;
    std::future<void> m_ended;  // ready when Run has returned
    std::mutex m_lock;          // guards m_queue
    std::deque<CO_ThreadTask*> m_queue;
    CO_ThreadPool* m_owner = nullptr;  // borrowed; set before the thread starts, read by it only
};

/// Ten workers that compress a long run of blocks in equal parts, the last one taking the rest.
/// Used by one thread at a time (the one that built it); the workers share only the pending count.
class CO_ThreadPool {
public:
    /// `starter` starts each worker's thread (a std::thread by default; tests make one fail).
    explicit CO_ThreadPool(CO_Thread::ThreadStarter starter = {});
    ~CO_ThreadPool();
    CO_ThreadPool(const CO_ThreadPool&) = delete;
    CO_ThreadPool& operator=(const CO_ThreadPool&) = delete;

    /// Writes "CO_ThreadPool::Init\r\n" and starts the workers; true when initialised (also when
    /// it already was). When a worker's thread does not start, the ones started are stopped again
    /// and the pool stays uninitialised: its caller does the work itself.
    bool Init();
    /// Hands one run of `blockCount` blocks to each worker; false (no task made) for bad
    /// arguments, an uninitialised pool, 3 blocks or fewer per worker or a kind other than 1, 4, 7.
    bool AssignTasksCompressDxt(int kind, int blockCount, const uint8_t* input, int inputStride, uint8_t* output,
                                int outputStride);
    /// Polls the pending count every 2 ms until no task is left.
    void WaitForTasks();
    /// Writes "CO_ThreadPool::Deinit\r\n" and stops the workers when initialised.
    void Deinit();
    void DestroyThreads();

    /// The worker that got the last task; -1 before the first.
    int LastThread() const { return m_lastThread; }
    bool IsInitialised() const { return m_initialised; }
    /// The stop waits of the workers that Init creates from now on.
    void SetStopWaits(std::chrono::milliseconds first, std::chrono::milliseconds second);

    void TaskDone() { m_pending.fetch_sub(1); }

private:
    int m_threadCount = 10;
    std::vector<std::unique_ptr<CO_Thread>> m_threads;
    bool m_initialised = false;
    std::atomic<int32_t> m_pending{0};  // tasks handed out and not yet done
    int m_lastThread = -1;
    CO_Thread::ThreadStarter m_starter;
    std::chrono::milliseconds m_firstStopWait{1000};
    std::chrono::milliseconds m_secondStopWait{3000};
};
