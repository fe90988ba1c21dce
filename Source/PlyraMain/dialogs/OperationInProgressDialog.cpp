#include "PlyraMain/dialogs/OperationInProgressDialog.h"

#include "ui_OperationInProgressDialog.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Common/RunCatch.h"
#include "Common/SanitizerHandoff.h"
#include <QFutureInterface>
#include <QKeyEvent>
#include <QMovie>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

constexpr int kGraceMs = 1000;
constexpr int kLookEveryMs = 50;

OperationInProgressDialog::Sleep& installedSleep() {
    static OperationInProgressDialog::Sleep sleep;
    return sleep;
}

}  // namespace

// Set once on the pool thread when the job has ended, read on the UI thread; the mutex orders
// the two (Qt's own hand-over is invisible to the thread sanitizer).
struct OperationInProgressDialog::JobState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

namespace {

// Runs the job and reports its end to the dialog's state and future. Its own runnable rather
// than QtConcurrent::run, so that the hand-over to the pool thread is marked for the thread
// sanitizer and the job's copy is gone before the dialog hears of the end.
class JobRunner : public QRunnable {
public:
    JobRunner(std::shared_ptr<OperationInProgressDialog::JobState> state, std::function<void()> job,
              QFutureInterface<void> future)
        : m_state(std::move(state)), m_job(std::move(job)), m_future(std::move(future)) {
        Common::handOffRelease(this);
    }

    void run() override {
        Common::handOffAcquire(this);
        // The job reports its own errors; one that escapes is logged, not lost in the pool.
        RunCatch::run([this] { m_job(); });
        m_job = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->done = true;
        }
        m_state->ended.notify_all();
        m_future.reportFinished();
    }

private:
    std::shared_ptr<OperationInProgressDialog::JobState> m_state;
    std::function<void()> m_job;
    QFutureInterface<void> m_future;
};

}  // namespace

OperationInProgressDialog::OperationInProgressDialog(std::function<void()> job, const QString& message, QWidget* parent)
    : HVLApplicationDialog(
          parent,
          HVLApplicationDialog::dialogFlags ? HVLApplicationDialog::dialogFlags->addedFlags() | Qt::CustomizeWindowHint
                                            : Qt::WindowFlags(Qt::CustomizeWindowHint),
          HVLApplicationDialog::dialogFlags ? HVLApplicationDialog::dialogFlags->removedFlags() : Qt::WindowFlags()),
      m_ui(std::make_unique<Ui::OperationInProgressDialog>()), m_job(std::make_shared<JobState>()) {
    m_ui->setupUi(this);
    m_ui->labelUserMessage->setText(message);
    auto* spinner = new QMovie(QStringLiteral(":/Plyra/Resources/spinner_180.gif"), QByteArray(),
                               m_ui->labelBusyIndicator);  // owned by the label
    m_ui->labelBusyIndicator->setMovie(spinner);
    spinner->start();
    setFixedSize(sizeHint());
    setWindowTitle(PlyraConstants::applicationName());
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &OperationInProgressDialog::operationCompleted);

    QFutureInterface<void> future;
    future.reportStarted();
    m_future = future.future();
    m_watcher.setFuture(m_future);
    // The pool owns the runner and deletes it once it has run.
    QThreadPool::globalInstance()->start(new JobRunner(m_job, std::move(job), future));
}

OperationInProgressDialog::~OperationInProgressDialog() {
    {
        std::unique_lock<std::mutex> lock(m_job->mutex);
        m_job->ended.wait(lock, [this] { return m_job->done; });
    }
    m_future.waitForFinished();
}

OperationInProgressDialog::Sleep OperationInProgressDialog::installSleep(Sleep sleep) {
    return std::exchange(installedSleep(), std::move(sleep));
}

bool OperationInProgressDialog::jobEnded() const {
    std::lock_guard<std::mutex> lock(m_job->mutex);
    return m_job->done;
}

bool OperationInProgressDialog::waitForJob(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_job->mutex);
    return m_job->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_job->done; });
}

void OperationInProgressDialog::run() {
    HVLElapsedTimer elapsed;
    elapsed.start();
    // The grace period: short jobs never flash a window, and nothing else runs meanwhile.
    while (!jobEnded()) {
        if (elapsed.elapsed() >= kGraceMs)
            break;
        const Sleep sleep = installedSleep();
        if (sleep)
            sleep(kLookEveryMs);
        else
            QThread::msleep(kLookEveryMs);
    }
    // A job that ends after this look still closes the window: the watcher's signal is
    // delivered inside the modal loop.
    if (!jobEnded())
        exec();
}

void OperationInProgressDialog::operationCompleted() {
    done(1);
}

void OperationInProgressDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Enter)
        event->ignore();
}
