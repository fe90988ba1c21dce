#include "PlyraMain/dialogs/AsyncDeviceModel.h"

#include "Qt/HVLQtGui/TimeSource.h"
#include "Common/RunCatch.h"
#include "Common/SanitizerHandoff.h"
#include <QCoreApplication>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <log4cxx/logger.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.AsyncDeviceModel");

// The references that jobs handed back, waiting for the UI thread; guarded by our own mutex.
std::mutex& handedBackLock() {
    static std::mutex lock;
    return lock;
}
std::vector<std::shared_ptr<AsyncDeviceModel>>& handedBack() {
    static std::vector<std::shared_ptr<AsyncDeviceModel>> models;
    return models;
}

// The application that releases what is still handed back when it ends; guarded by
// handedBackLock. Qt runs its end routines once, so each application gets its own.
QCoreApplication* releasingAtItsEnd = nullptr;

void releaseHandedBack() {
    std::vector<std::shared_ptr<AsyncDeviceModel>> taken;
    {
        std::lock_guard<std::mutex> lock(handedBackLock());
        taken.swap(handedBack());
    }
    // Released outside the lock: a model's destructor may do what it likes.
}

// Run by the application's destructor on the UI thread, before it drops the calls still queued
// to it: a release that was posted but never ran happens here, while the application lives,
// and not among the program's static objects after it has gone.
void releaseHandedBackAtTheEnd() {
    {
        std::lock_guard<std::mutex> lock(handedBackLock());
        releasingAtItsEnd = nullptr;
    }
    releaseHandedBack();
}

// Hands a model's reference back to the UI thread, so that a model whose dialog has gone is
// destroyed there, among the other objects of its thread. Without an application object (or
// on the UI thread) it is dropped where it is.
void releaseOnUiThread(std::shared_ptr<AsyncDeviceModel> model) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return;
    // The call is posted under the lock that its run takes first, so the thread sanitizer sees
    // the posting thread's writes ordered before the UI thread's (Qt's own queue it cannot see).
    std::lock_guard<std::mutex> lock(handedBackLock());
    handedBack().push_back(std::move(model));
    if (releasingAtItsEnd != application) {
        qAddPostRoutine(releaseHandedBackAtTheEnd);
        releasingAtItsEnd = application;
    }
    QMetaObject::invokeMethod(
        application, [] { releaseHandedBack(); }, Qt::QueuedConnection);
}

// One job of one model: a read or a command. Its own runnable rather than QtConcurrent::run,
// so that the hand-over to the pool thread is marked for the thread sanitizer.
class ModelJob : public QRunnable {
public:
    ModelJob(std::shared_ptr<AsyncDeviceModel> model, std::function<void()> body, std::atomic<bool>* running)
        : m_model(std::move(model)), m_body(std::move(body)), m_running(running) {
        Common::handOffRelease(this);
    }
    void run() override {
        Common::handOffAcquire(this);
        // The models catch their device errors themselves; anything else ends this job only.
        RunCatch::run([this] { m_body(); });
        m_body = nullptr;
        if (m_running)
            m_running->store(false);
        releaseOnUiThread(std::move(m_model));
    }

private:
    std::shared_ptr<AsyncDeviceModel> m_model;
    std::function<void()> m_body;
    std::atomic<bool>* m_running;  // a member of *m_model, which the job keeps alive
};

}  // namespace

AsyncDeviceModel::AsyncDeviceModel() = default;

AsyncDeviceModel::~AsyncDeviceModel() = default;

void AsyncDeviceModel::beginSyncWithDevice() {
    if (m_syncRunning.load())
        return;
    startPoolJob(
        [this] {
            std::lock_guard<std::mutex> lock(m_modelLock);
            syncWithDevice();
        },
        &m_syncRunning);
}

void AsyncDeviceModel::startPoolJob(std::function<void()> job, std::atomic<bool>* running) {
    std::shared_ptr<AsyncDeviceModel> self = shared_from_this();
    if (running)
        running->store(true);
    // The pool owns the job and deletes it once it has run.
    QThreadPool::globalInstance()->start(new ModelJob(std::move(self), std::move(job), running));
}

void AsyncDeviceModel::syncWithDevice() {}

bool AsyncDeviceModel::updateUI() {
    return false;
}

AsyncDeviceModelUpdater::AsyncDeviceModelUpdater(int interval)
    : QObject(nullptr), m_interval(interval), m_syncTimer(new HVLTimer(this)), m_uiTimer(new HVLTimer(this)) {
    connect(m_syncTimer, &HVLTimer::timeout, this, &AsyncDeviceModelUpdater::updateAsyncDeviceModels);
    connect(m_uiTimer, &HVLTimer::timeout, this, &AsyncDeviceModelUpdater::updateUIforAllModels);
    m_syncTimer->setInterval(syncPeriod());
    m_uiTimer->setInterval(uiPeriod());
    m_syncTimer->start();
    m_uiTimer->start();
}

AsyncDeviceModelUpdater::~AsyncDeviceModelUpdater() {
    removeAllModels();
}

int AsyncDeviceModelUpdater::syncPeriod() const {
    return m_interval;
}

int AsyncDeviceModelUpdater::uiPeriod() const {
    return m_interval / 4;
}

int AsyncDeviceModelUpdater::modelCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_models.size());
}

std::vector<std::shared_ptr<AsyncDeviceModel>> AsyncDeviceModelUpdater::models() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return {m_models.begin(), m_models.end()};
}

void AsyncDeviceModelUpdater::addModel(std::shared_ptr<AsyncDeviceModel> model) {
    if (!model)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_models.insert(model).second)
        model->beginSyncWithDevice();
}

void AsyncDeviceModelUpdater::removeAllModels() {
    m_syncTimer->stop();
    std::set<std::shared_ptr<AsyncDeviceModel>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        dropped.swap(m_models);
    }
    // Released outside the lock: a model's destructor may do what it likes.
    dropped.clear();
    m_syncTimer->start();
}

void AsyncDeviceModelUpdater::updateAsyncDeviceModels() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& model : m_models) {
        // A model whose last read is not shown yet is read again once it is: a read started at
        // each tick, ending just before the next, would otherwise hold the model lock at every
        // refresh, and the refresh does not wait for it.
        if (!model->isUpdatePending())
            model->beginSyncWithDevice();
    }
}

void AsyncDeviceModelUpdater::updateUIforAllModels() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& model : m_models) {
        if (!model->isUpdatePending())
            continue;
        // A read that still runs keeps the lock; rather than wait for the device on the UI
        // thread, the model is asked again at the next refresh.
        std::unique_lock<std::mutex> modelLock(model->modelLock(), std::try_to_lock);
        if (!modelLock.owns_lock())
            continue;
        try {
            if (model->updateUI())
                model->setUpdatePending(false);
        } catch (...) {
            LOG4CXX_ERROR(logger, "A device model failed to show its state: "
                                      << RunCatch::exceptionText(std::current_exception()));
        }
    }
}
