#pragma once

#include "PlyraMain/Export.h"
#include "Devices/Values.h"
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

class PlyraProjector;
namespace PlyraControl {
class Set;
}

/// Evaluates one projector's warp off the UI thread: every request runs as a job on Qt's
/// global pool, where the projector's device checks the warp and hands back line segments
/// that mark the trouble spots. Requests are numbered; the number and the address of the
/// counter travel to the device, which gives up on a request once a newer request or a
/// cancellation has raised the counter.
///
/// Thread rule: evalWarp, cancelJob, the callback setters, construction and destruction on the
/// UI thread; the jobs on pool threads. The counter is atomic and only ever raised; the
/// callbacks are guarded by the evaluator's lock. The owner calls cancelJob before it deletes
/// the evaluator (the destructor neither cancels nor waits), since jobs read the evaluator
/// until their evaluation has finished.
class PLYRAMAIN_EXPORT WarpEvaluator : public QObject {
    Q_OBJECT

public:
    using LineSegmentsCallback = std::function<void(WarpLineSegmentList)>;
    using MessageCallback = std::function<void(std::wstring)>;

    /// Neither is owned; both outlive the evaluator.
    WarpEvaluator(PlyraProjector* projector, PlyraControl::Set* set);
    ~WarpEvaluator() override;

    /// Receives each evaluation's segments on the job's thread; later jobs take the new one.
    void setLineSegmentsCallback(LineSegmentsCallback callback);
    /// Passed to the evaluation for the device's messages.
    void setMessageCallback(MessageCallback callback);
    /// The number of the latest request or cancellation.
    int currentRequest() const { return m_requestCounter.load(); }

public Q_SLOTS:
    /// Starts a job for a new request and announces it to the projector; does not wait.
    void evalWarp();
    /// Makes every evaluation in flight stale and waits until the projector has finished every
    /// evaluation asked for, including jobs still queued on the pool, and every job has left.
    void cancelJob();

private:
    void runJob(int request);

    std::atomic<int> m_requestCounter{0};
    PlyraProjector* const m_projector;
    PlyraControl::Set* const m_set;
    LineSegmentsCallback m_lineSegmentsCallback;  // guarded by m_lock
    MessageCallback m_messageCallback;            // guarded by m_lock
    int m_jobs = 0;                               // started and not yet ended; guarded by m_lock
    std::condition_variable m_jobsEnded;
    mutable std::mutex m_lock;
};
