#pragma once

#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

/// Runs work on the thread this object lives in. The work is handed over under a mutex of our
/// own (Qt's own hand-over is invisible to ThreadSanitizer), and Qt only carries the wake-up.
/// post and run may be called from any thread; run never from the object's own thread.
class ThreadTasks : public QObject {
public:
    ThreadTasks() = default;

    /// Queues `work`; it runs after what is queued already.
    void post(std::function<void()> work);
    /// Queues `work` and waits until it has run.
    void run(std::function<void()> work);
    /// Ends `thread` (the one this object lives in) after what is queued, and waits for it.
    void finish(QThread& thread);

protected:
    bool event(QEvent* event) override;

private:
    static QEvent::Type wakeType();

    std::mutex m_mutex;  // guards m_tasks
    std::deque<std::function<void()>> m_tasks;
};

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
