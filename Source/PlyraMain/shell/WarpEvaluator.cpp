#include "PlyraMain/shell/WarpEvaluator.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Common/RunCatch.h"
#include <QThreadPool>

namespace {
// Orders each job's start after its hand-over to the pool, which the sanitizers do not see
// inside Qt: a job is handed over under this lock and takes it before it reads anything.
std::mutex& handOverLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

WarpEvaluator::WarpEvaluator(PlyraProjector* projector, PlyraControl::Set* set) : m_projector(projector), m_set(set) {}

WarpEvaluator::~WarpEvaluator() = default;

void WarpEvaluator::setLineSegmentsCallback(LineSegmentsCallback callback) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lineSegmentsCallback = std::move(callback);
}

void WarpEvaluator::setMessageCallback(MessageCallback callback) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_messageCallback = std::move(callback);
}

void WarpEvaluator::evalWarp() {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool)
        return;  // the application is closing down: no job could run
    int request = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        request = ++m_requestCounter;
        ++m_jobs;
    }
    {
        std::lock_guard<std::mutex> handOver(handOverLock());
        pool->start([this, request] {
            { std::lock_guard<std::mutex> handedOver(handOverLock()); }
            runJob(request);
        });
    }
    m_projector->beginEvaluateWarp();
}

void WarpEvaluator::cancelJob() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_requestCounter;
    }
    m_projector->waitFinishedEvaluateWarp();
    // And until every job of this evaluator has left it, also the ones still on their way out.
    std::unique_lock<std::mutex> lock(m_lock);
    m_jobsEnded.wait(lock, [this] { return m_jobs == 0; });
}

void WarpEvaluator::runJob(int request) {
    LineSegmentsCallback segments;
    MessageCallback message;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        segments = m_lineSegmentsCallback;
        message = m_messageCallback;
    }
    // Nothing may escape a pool job; a failed evaluation is logged and shows no segments.
    RunCatch::run([&] {
        m_projector->evaluateWarp(m_set->getForwardMap(), std::move(segments), std::move(message), request,
                                  &m_requestCounter);
    });
    segments = nullptr;
    message = nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    --m_jobs;
    m_jobsEnded.notify_all();  // under the lock: the evaluator may go as soon as it is released
}
