#include "communication/ThreadTasks.h"

#include "Common/SanitizerHandoff.h"

#include <QCoreApplication>
#include <QThread>

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

QEvent::Type ThreadTasks::wakeType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void ThreadTasks::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(work));
    }
    auto* wake = new QEvent(wakeType());
    Common::handOffRelease(this);  // the event is made here and freed on the other thread
    QCoreApplication::postEvent(this, wake);
}

void ThreadTasks::run(std::function<void()> work) {
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    post([&] {
        work();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ran.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ran.wait(lock, [&] { return done; });
}

void ThreadTasks::finish(QThread& thread) {
    // The thread ends itself once this thread has posted its last wake-up: so the wake-up's
    // use of the thread's event dispatcher is seen to come before the dispatcher goes.
    std::mutex mutex;
    std::condition_variable changed;
    bool posted = false;
    post([&] {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return posted; });
        }
        QThread::currentThread()->quit();
        Common::handOffRelease(this);
    });
    {
        std::lock_guard<std::mutex> lock(mutex);
        posted = true;
    }
    changed.notify_all();
    thread.wait();
    Common::handOffAcquire(this);
}

bool ThreadTasks::event(QEvent* event) {
    Common::handOffAcquire(this);  // before the event is read: it was made on the posting thread
    if (event->type() != wakeType())
        return QObject::event(event);
    std::function<void()> task;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_tasks.empty())
            return true;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    task();
    return true;
}

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
