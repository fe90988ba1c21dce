#include "automation/threads/UT_Thread.h"

#include "System/DebugOutput.h"
#include <map>

namespace {

// The worker threads that run, each with the thread that started it.
class ThreadRegistry {
public:
    // Never destroyed: threads of objects that end at process exit (the process-wide output)
    // leave it after every function-local object made later than they are has gone.
    static ThreadRegistry& instance() {
        static ThreadRegistry* const registry = new ThreadRegistry;
        return *registry;
    }
    void enter(std::thread::id id, std::thread::id starter) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads[id] = starter;
    }
    void leave(std::thread::id id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_threads.erase(id);
    }
    int size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_threads.size());
    }
    std::thread::id starterOf(std::thread::id id) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_threads.find(id);
        return found == m_threads.end() ? std::thread::id() : found->second;
    }

private:
    mutable std::mutex m_mutex;  // guards m_threads
    std::map<std::thread::id, std::thread::id> m_threads;
};

}  // namespace

UT_Thread::UT_Thread() = default;

UT_Thread::~UT_Thread() {
    Stop();
    m_body.reset();
    DeleteJobs();
}

void UT_Thread::SetStopTimeouts(std::chrono::milliseconds first, std::chrono::milliseconds second) {
    m_firstStopTimeout = first;
    m_secondStopTimeout = second;
}

void UT_Thread::Start(const GN_Predicate* body, const std::string& name) {
    if (!name.empty())
        m_name = name;
    if (!body || m_running.load() != 0)
        return;
    m_body = body->Clone();
    if (!m_body)
        return;
    // A thread whose body returned by itself is joined before the next one starts.
    m_thread.reset();
    m_starterId = std::this_thread::get_id();
    m_running.store(1);
    m_thread = std::make_unique<Halvane::Thread>([this] { Procedure(); });
}

void UT_Thread::Procedure() {
    // The timer resolution the original platform asks for here is the default on this one.
    const std::thread::id self = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_runningId = self;
    }
    ThreadRegistry::instance().enter(self, m_starterId);
    if (m_running.load() != 0) {
        m_body->Call();
        m_running.store(0);
    }
    ThreadRegistry::instance().leave(self);
}

void UT_Thread::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_runningId = std::thread::id();
    }
    if (m_thread) {
        m_running.store(0);
        if (!m_thread->join(m_firstStopTimeout)) {
            Halvane::outputDebugString("UT_Thread::Stop: first timeout. name: " + m_name + " \r\n");
            if (!m_thread->join(m_secondStopTimeout)) {
                Halvane::outputDebugString("UT_Thread::Stop: second timeout. name: " + m_name + " \r\n");
                m_thread->join();
            }
        }
        m_thread.reset();
    }
    DeleteJobs();
}

std::thread::id UT_Thread::RunningThreadId() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runningId;
}

std::thread::id UT_Thread::StarterThreadId() const {
    return m_starterId;
}

int UT_Thread::RegisteredThreads() {
    return ThreadRegistry::instance().size();
}

std::thread::id UT_Thread::StarterOf(std::thread::id id) {
    return ThreadRegistry::instance().starterOf(id);
}

void UT_Thread::Post(std::unique_ptr<GN_Functor> job) {
    if (!job)
        return;
    GN_Functor* node = job.release();
    node->m_next.store(nullptr, std::memory_order_relaxed);
    GN_Functor* previous = m_tail.exchange(node, std::memory_order_acq_rel);
    previous->m_next.store(node, std::memory_order_release);
}

GN_Functor* UT_Thread::TakeJob() {
    GN_Functor* head = m_head;
    GN_Functor* next = head->m_next.load(std::memory_order_acquire);
    if (head == &m_stub) {
        if (!next)
            return nullptr;
        m_head = next;
        head = next;
        next = next->m_next.load(std::memory_order_acquire);
    }
    if (next) {
        m_head = next;
        return head;
    }
    if (head != m_tail.load(std::memory_order_acquire))
        return nullptr;  // a producer is between its swap and its link
    // The last job: put the stub behind it, so that the job can leave the list.
    m_stub.m_next.store(nullptr, std::memory_order_relaxed);
    GN_Functor* previous = m_tail.exchange(&m_stub, std::memory_order_acq_rel);
    previous->m_next.store(&m_stub, std::memory_order_release);
    next = head->m_next.load(std::memory_order_acquire);
    if (next) {
        m_head = next;
        return head;
    }
    return nullptr;
}

void UT_Thread::RunJobs() {
    while (GN_Functor* job = TakeJob()) {
        std::unique_ptr<GN_Functor> owned(job);
        owned->Run();
    }
}

void UT_Thread::DeleteJobs() {
    while (GN_Functor* job = TakeJob())
        delete job;
}
