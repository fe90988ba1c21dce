#pragma once

#include "automation/threads/GN_Functor.h"
#include "automation/threads/GN_Predicate.h"
#include "System/Thread.h"
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

/// A worker thread that runs one body (a GN_Predicate, which loops by itself until its owner's
/// flag is cleared) and the jobs other threads post to it. Posting takes no lock and may come
/// from any thread; RunJobs belongs to the thread itself; Start and Stop to the owner.
class UT_Thread {
public:
    UT_Thread();
    ~UT_Thread();  // stops as Stop does, then deletes the body and the jobs left
    UT_Thread(const UT_Thread&) = delete;
    UT_Thread& operator=(const UT_Thread&) = delete;

    /// Starts a thread that runs a clone of `body` once; does nothing without a body or while a
    /// thread runs. A non-empty `name` replaces the name first.
    void Start(const GN_Predicate* body, const std::string& name = {});
    /// Clears the running flag and waits for the thread: after the first time-out (1000 ms) it
    /// writes "UT_Thread::Stop: first timeout. name: <name> \r\n" and waits the second one
    /// (60000 ms), after which it writes the second text and waits for the end all the same, so
    /// that no thread outlives its owner. Jobs still queued are deleted unrun.
    void Stop();
    /// Appends a job; a null job is ignored. Never blocks.
    void Post(std::unique_ptr<GN_Functor> job);
    /// Runs the jobs posted so far, in their order, deleting each. A job whose producer is still
    /// linking it ends the run; it runs at the next call.
    void RunJobs();

    /// Whether the body runs (cleared by Stop, and when the body returns).
    bool IsRunning() const { return m_running.load() != 0; }
    const std::string& Name() const { return m_name; }
    std::thread::id RunningThreadId() const;
    std::thread::id StarterThreadId() const;
    void SetStopTimeouts(std::chrono::milliseconds first, std::chrono::milliseconds second);
    std::chrono::milliseconds FirstStopTimeout() const { return m_firstStopTimeout; }
    std::chrono::milliseconds SecondStopTimeout() const { return m_secondStopTimeout; }

    /// Worker threads that run now (the process-wide registry).
    static int RegisteredThreads();
    /// The thread that started the running worker `id`; a default id when `id` is no worker.
    static std::thread::id StarterOf(std::thread::id id);

private:
    void Procedure();
    GN_Functor* TakeJob();
    void DeleteJobs();

    std::unique_ptr<Halvane::Thread> m_thread;
    std::atomic<int> m_running{0};
    std::unique_ptr<GN_Predicate> m_body;
    mutable std::mutex m_mutex;  // guards m_runningId
    std::thread::id m_runningId;
    std::thread::id m_starterId;
    std::string m_name = "no name";
    std::chrono::milliseconds m_firstStopTimeout{1000};
    std::chrono::milliseconds m_secondStopTimeout{60000};

    // The job queue: an intrusive list with a stub node; producers swap the tail, the thread
    // takes from the head.
    GN_Functor m_stub;
    std::atomic<GN_Functor*> m_tail{&m_stub};
    GN_Functor* m_head = &m_stub;
};
