#include "PlyraMain/shell/WarpEvaluator.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Common/RunCatch.h"
#include <QtConcurrent/QtConcurrentRun>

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
    int request = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        request = ++m_requestCounter;
    }
    // The future is not kept: the projector's wait (cancelJob) is what the owner waits on.
    QtConcurrent::run([this, request] { runJob(request); });
    m_projector->beginEvaluateWarp();
}

void WarpEvaluator::cancelJob() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_requestCounter;
    }
    m_projector->waitFinishedEvaluateWarp();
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
}
