/*
 * Compresses runs of pixel blocks to DXT on a set of worker threads. AssignTasksCompressDxt cuts a
 * run into one task per worker and counts them in m_pending; a worker polls its own queue,
 * executes and deletes its tasks and reports them through TaskDone, while WaitForTasks polls the
 * count. Init must come first. Tasks hold bare pointers, so the input and output buffers must stay
 * valid until the work is done.
 */
#include "automation/codecs/CO_ThreadPool.h"

#include "automation/codecs/YCoCgDxt5.h"
#include "System/DebugOutput.h"
#include <squish.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);

std::thread startStdThread(std::function<void()> procedure) {
    return std::thread(std::move(procedure));
}

}  // namespace

void CO_ThreadTask::Execute() {
    if (command != Compress || blockCount <= 0)
        return;
    const uint8_t* in = input;
    uint8_t* out = output;
    uint8_t* cursor = nullptr;  // one cursor for the whole run
    // Kind 4 selects DXT5 and kind 1 DXT1; kind 7 goes to the YCoCg encoder, which does not use
    // these flags.
    const int flags = kind == 4 ? squish::kDxt5 : squish::kDxt1;
    for (int i = 0; i < blockCount; ++i) {
        if (kind == 7)
            CompressYCoCgDxt5Block(cursor, in, out);
        else
            squish::CompressMasked(in, 0xFFFF, out, flags);
        in += inputStride;
        // Strides are bytes from one block to the next; 16 packs DXT5 blocks without gaps.
        out += outputStride;
    }
}

void CO_ThreadTask::Print() const {
    std::string line = "CO_ThreadTask    ->   ";
    if (command == Stop) {
        line += "Stop";
    } else if (command == Compress) {
        char text[96];
        std::snprintf(text, sizeof text, "Compress: format: %d   blockCount: %d", kind, blockCount);
        line += text;
    } else {
        line += "Invalid kind";
    }
    line += "\r\n";
    Halvane::outputDebugString(line);
}

CO_Thread::~CO_Thread() {
    Stop();
}

bool CO_Thread::Start(CO_ThreadPool* pool, const ThreadStarter& starter) {
    if (!pool || m_thread.joinable())
        return false;
    // Set before the thread starts, because Run loops only while there is an owner.
    m_owner = pool;
    std::promise<void> ended;
    m_ended = ended.get_future();
    try {
        // The promise sits in a shared_ptr because std::function needs a copyable callable and a
        // promise can only be moved. It is fulfilled after Run, which gives Stop something to wait
        // on with a timeout.
        m_thread = starter([this, ended = std::make_shared<std::promise<void>>(std::move(ended))] {
            Run();
            ended->set_value();
        });
    } catch (const std::system_error&) {
        m_owner = nullptr;
        m_ended = {};
        return false;
    }
    return m_thread.joinable();
}

// Takes ownership: Run deletes the task after executing it, or Stop deletes it unrun.
void CO_Thread::AddTask(CO_ThreadTask* task) {
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_queue.push_back(task);
}

void CO_Thread::Run() {
    while (m_owner) {
        std::deque<CO_ThreadTask*> local;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Takes the whole queue at once, so tasks execute without the lock and AddTask is not
            // held up by a long compression.
            local.swap(m_queue);
        }
        if (local.empty()) {
            std::this_thread::sleep_for(kPollInterval);
            continue;
        }
        while (!local.empty()) {
            std::unique_ptr<CO_ThreadTask> task(local.front());
            local.pop_front();
            if (task->command == CO_ThreadTask::Stop) {
                task->Print();
                // Tasks queued behind the stop command are dropped unrun and not reported to the
                // pool.
                for (CO_ThreadTask* behind : local)
                    delete behind;
                return;
            }
            task->Execute();
            task->Print();
            // Reported after Execute, so the output is written before the task counts as done.
            m_owner->TaskDone();
        }
    }
}

void CO_Thread::Stop() {
    if (m_thread.joinable()) {
        auto stop = std::make_unique<CO_ThreadTask>();
        // The stop command queues behind earlier tasks, so these still run. The two waits only
        // produce messages; the join has no time limit.
        AddTask(stop.release());
        if (m_ended.wait_for(m_firstStopWait) != std::future_status::ready) {
            Halvane::outputDebugString("CO_Thread::Stop: first timeout.\r\n");
            if (m_ended.wait_for(m_secondStopWait) != std::future_status::ready)
                Halvane::outputDebugString("CO_Thread::Stop: second timeout.\r\n");
        }
        // A worker still busy is waited for: deleting it under its thread would free what it runs on.
        m_thread.join();
    }
    m_owner = nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    // Frees tasks that arrived after the worker took its last batch.
    for (CO_ThreadTask* task : m_queue)
        delete task;
    m_queue.clear();
}

void CO_Thread::SetStopWaits(std::chrono::milliseconds first, std::chrono::milliseconds second) {
    m_firstStopWait = first;
    m_secondStopWait = second;
}

// Init copies these to the workers it creates, so existing threads keep their old waits.
void CO_ThreadPool::SetStopWaits(std::chrono::milliseconds first, std::chrono::milliseconds second) {
    m_firstStopWait = first;
    m_secondStopWait = second;
}

CO_ThreadPool::CO_ThreadPool(CO_Thread::ThreadStarter starter)
    : m_starter(starter ? std::move(starter) : CO_Thread::ThreadStarter(startStdThread)) {}

CO_ThreadPool::~CO_ThreadPool() {
    DestroyThreads();
}

bool CO_ThreadPool::Init() {
    if (m_initialised)
        return true;
    Halvane::outputDebugString("CO_ThreadPool::Init\r\n");
    DestroyThreads();
    for (int i = 0; i < m_threadCount; ++i) {
        auto worker = std::make_unique<CO_Thread>();
        worker->SetStopWaits(m_firstStopWait, m_secondStopWait);
        if (!worker->Start(this, m_starter)) {
            // Stops the workers already started, so a failed Init leaves none behind and can be
            // repeated.
            DestroyThreads();
            return false;
        }
        m_threads.push_back(std::move(worker));
    }
    m_initialised = true;
    return true;
}

bool CO_ThreadPool::AssignTasksCompressDxt(int kind, int blockCount, const uint8_t* input, int inputStride,
                                           uint8_t* output, int outputStride) {
    if (blockCount <= 0 || inputStride <= 0 || outputStride <= 0 || !input || !output || !m_initialised)
        return false;
    const int n = static_cast<int>(m_threads.size());
    if (n == 0)
        return false;
    // Below four blocks per worker the run is refused, with nothing queued. With 4 workers, 15
    // blocks give 3 each and false; 18 give 4 with a rest of 2, split as 4, 4, 4 and 6.
    const int perWorker = blockCount / n;
    if (perWorker <= 3)
        return false;
    const int rest = blockCount % n;
    if (kind != 1 && kind != 4 && kind != 7)
        return false;
    Halvane::outputDebugString("CO_ThreadPool::AssignTasksCompressDxt: all checks passed\r\n");
    for (int i = 0; i < n; ++i) {
        auto task = std::make_unique<CO_ThreadTask>();
        task->kind = kind;
        task->command = CO_ThreadTask::Compress;
        task->blockCount = perWorker + (i == n - 1 ? rest : 0);
        task->input = input;
        task->output = output;
        task->inputStride = inputStride;
        task->outputStride = outputStride;
        // Widened before multiplying, so a large run does not overflow int.
        input += static_cast<ptrdiff_t>(inputStride) * task->blockCount;
        output += static_cast<ptrdiff_t>(outputStride) * task->blockCount;
        m_lastThread = m_lastThread + 1 >= n ? 0 : m_lastThread + 1;
        // Counted before the hand-over, or a quick worker could report the task before it was
        // counted.
        m_pending.fetch_add(1);
        m_threads[static_cast<size_t>(m_lastThread)]->AddTask(task.release());
    }
    return true;
}

void CO_ThreadPool::WaitForTasks() {
    while (m_pending.load() > 0)
        std::this_thread::sleep_for(kPollInterval);
    int32_t seen = m_pending.load();
    // Raises a negative count to 0 without overwriting a change made meanwhile: a failed exchange
    // reloads seen, and the loop ends once it is no longer negative.
    while (seen < 0 && !m_pending.compare_exchange_weak(seen, 0)) {
    }
}

void CO_ThreadPool::Deinit() {
    if (!m_initialised)
        return;
    Halvane::outputDebugString("CO_ThreadPool::Deinit\r\n");
    DestroyThreads();
    m_initialised = false;
}

void CO_ThreadPool::DestroyThreads() {
    m_pending.store(0);
    if (m_threads.empty())
        return;
    Halvane::outputDebugString("CO_ThreadPool::DestroyThreads\r\n");
    for (auto& worker : m_threads) {
        // Stop joins the thread, so the worker object is deleted only after nothing runs on it.
        worker->Stop();
        worker.reset();
    }
    m_threads.clear();
}
