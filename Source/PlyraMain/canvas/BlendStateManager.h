#pragma once

#include "PlyraMain/Export.h"
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

/// Recalculates the blends of the open document on a thread of its own whenever they are
/// marked dirty, and announces every finished calculation with blendReady. Requests are
/// counted, not queued: any number of setDirty calls during one calculation cause exactly one
/// more calculation. Every start begins with one calculation.
///
/// Thread rule: setDirty and isDirty from any thread; start and stop from one thread at a time
/// (the UI thread), never from the calculation thread. The callback runs on the calculation
/// thread and takes the document's locks itself; blendReady is emitted there, so receivers on
/// other threads get queued calls. A callback that throws is logged and the manager goes on
/// waiting for the next request.
class PLYRAMAIN_EXPORT BlendStateManager : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void()>;

    explicit BlendStateManager(Callback callback);
    /// Stops the thread first.
    ~BlendStateManager() override;

    /// Starts the thread unless it runs; returns once the thread has begun its loop. Requests
    /// made while stopped are discarded. A thread that cannot be started raises std::system_error.
    void start();
    /// Stops the thread and waits for it; a calculation that runs is completed first and
    /// announces nothing. Does nothing while stopped.
    void stop();
    /// Requests since the last calculation began.
    bool isDirty() const;
    bool isRunning() const { return m_running.load(); }

public Q_SLOTS:
    /// Asks for a calculation.
    void setDirty();

Q_SIGNALS:
    void blendReady();

private:
    void calculateBlendThread(std::promise<bool> started);
    int getDirtyCount() const;
    void incrementDirtyCount();
    void resetDirtyCount();

    mutable std::mutex m_dirtyMutex;  // guards m_dirtyCount
    int m_dirtyCount = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_wake{false};
    std::mutex m_startStopMutex;  // serialises start and stop; guards m_thread
    std::unique_ptr<std::thread> m_thread;
    std::condition_variable m_wakeCondition;
    std::mutex m_wakeMutex;  // with m_wakeCondition and m_wake
    const Callback m_callback;
};
