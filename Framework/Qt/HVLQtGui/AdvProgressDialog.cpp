#include "Qt/HVLQtGui/AdvProgressDialog.h"

#include "Qt/HVLQtGui/CursorScopes.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "ui_AdvProgressDialog.h"
#include "Common/RunCatch.h"
#include "Common/SanitizerHandoff.h"
#include "System/TaskbarProgress.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureInterface>
#include <QGuiApplication>
#include <QRunnable>
#include <QShowEvent>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace BaseUILib {

// What the job hands back. Written once on the pool thread, read on the UI thread after the
// watcher reported the end; the mutex orders the two (Qt's own hand-over is not visible to the
// thread sanitizer), and the destructor waits on `ended`.
struct BaseProgressDialog::JobState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool failed = false;
    std::string errorText;  // UTF-8
};

BaseProgressDialog::BaseProgressDialog(QWidget* parent, const QString& text, Qt::WindowFlags flags, int graceDelayMs)
    : QDialog(parent, flags), m_ui(std::make_unique<Ui::AdvProgressDialog>()), m_graceDelayMs(graceDelayMs) {
    m_ui->setupUi(this);
    setWindowTitle(QCoreApplication::applicationName());
    m_ui->label->setText(text);
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &BaseProgressDialog::futureFinished);
    connect(this, &QDialog::finished, this, [] { Halvane::TaskbarProgress().setState(0); });
}

BaseProgressDialog::~BaseProgressDialog() {
    if (m_job) {
        std::unique_lock<std::mutex> lock(m_job->mutex);
        m_job->ended.wait(lock, [this] { return m_job->done; });
    }
    m_future.waitForFinished();
    if (m_waitCursorSet)
        restoreNormalCursor();
}

namespace {

// Runs the job on a pool thread and reports the end to the dialog's future. A runnable of our
// own rather than QtConcurrent::run: the latter's task templates would be compiled into this
// library, and the pool hands them over through locks the thread sanitizer does not see; here
// the hand-over is marked, and every field is read only after it.
class JobRunner : public QRunnable {
public:
    JobRunner(std::shared_ptr<BaseProgressDialog::JobState> state, std::function<void()> job,
              QFutureInterface<void> future)
        : m_state(std::move(state)), m_job(std::move(job)), m_future(std::move(future)) {
        Common::handOffRelease(this);
    }

    void run() override {
        Common::handOffAcquire(this);
        bool failed = false;
        std::string text;
        try {
            try {
                m_job();
            } catch (...) {
                RunCatch::handleCurrentException(true);
            }
        } catch (...) {
            failed = true;
            text = RunCatch::exceptionText(std::current_exception());
        }
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->failed = failed;
            m_state->errorText = std::move(text);
            m_state->done = true;
        }
        m_state->ended.notify_all();
        m_future.reportFinished();
    }

private:
    std::shared_ptr<BaseProgressDialog::JobState> m_state;
    std::function<void()> m_job;
    QFutureInterface<void> m_future;
};

}  // namespace

void BaseProgressDialog::startJob(std::function<void()> job) {
    if (m_job)
        return;
    m_job = std::make_shared<JobState>();
    QFutureInterface<void> future;
    future.reportStarted();
    m_future = future.future();
    m_watcher.setFuture(m_future);
    // The pool owns the runner and deletes it on its thread once it has run.
    QThreadPool::globalInstance()->start(new JobRunner(m_job, std::move(job), future));
}

int BaseProgressDialog::exec() {
    if (!m_finishHandled) {
        QEventLoop graceLoop;
        connect(&m_watcher, &QFutureWatcher<void>::finished, &graceLoop, &QEventLoop::quit);
        HVLTimer grace;
        grace.setSingleShot(true);
        connect(&grace, &HVLTimer::timeout, &graceLoop, &QEventLoop::quit);
        grace.start(m_graceDelayMs);
        // Repaints and queued signals go on; keyboard and mouse wait.
        graceLoop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (m_finishHandled)
        return result();
    return QDialog::exec();
}

void BaseProgressDialog::futureFinished() {
    if (m_finishHandled || !m_job)
        return;
    m_finishHandled = true;
    m_future.waitForFinished();
    {
        std::lock_guard<std::mutex> lock(m_job->mutex);
        m_failed = m_job->failed;
        m_errorText = QString::fromUtf8(m_job->errorText.c_str());
    }
    if (m_cancelling) {
        if (m_waitCursorSet) {
            m_waitCursorSet = false;
            restoreNormalCursor();
        }
        reject();
    } else if (m_failed) {
        reject();
    } else {
        accept();
    }
}

void BaseProgressDialog::reject() {
    // While the job runs, Escape (also a second one) only asks to cancel: the dialog closes
    // once the job has ended, never under it.
    if (m_finishHandled)
        QDialog::reject();
    else
        on_cancel_clicked();
}

void BaseProgressDialog::on_cancel_clicked() {
    if (m_cancelling)
        return;
    m_cancelling = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_waitCursorSet = true;
    m_ui->label->setText(QCoreApplication::translate("AdvProgressDialog", "Cancelling..."));
    m_ui->cancel->setEnabled(false);
    Q_EMIT cancelled();
}

void BaseProgressDialog::closeEvent(QCloseEvent* event) {
    on_cancel_clicked();
    event->ignore();
}

void BaseProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Halvane::TaskbarProgress().setState(1);
}

AdvProgressDialog::AdvProgressDialog(QWidget* parent, std::function<void()> job, const QString& text,
                                     Qt::WindowFlags flags, int graceDelayMs)
    : BaseProgressDialog(parent, text, flags, graceDelayMs) {
    form().verticalSpacer->changeSize(5, 5, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    delete form().stage;
    form().stage = nullptr;
    form().labelStage = nullptr;
    form().horizontalLayout_2 = nullptr;
    resize(width(), 10);
    startJob(std::move(job));
}

AdvProgressDialog::~AdvProgressDialog() = default;

StagedProgressDialog::StagedProgressDialog(QWidget* parent, std::function<void()> job, const QString& text,
                                           Qt::WindowFlags flags, int graceDelayMs)
    : BaseProgressDialog(parent, text, flags, graceDelayMs) {
    startJob(std::move(job));
}

StagedProgressDialog::~StagedProgressDialog() = default;

void StagedProgressDialog::setStageText(const QString& test) {
    form().labelStage->setText(test);
}

SteppedProgressDialog::SteppedProgressDialog(QWidget* parent, std::function<void()> job, const QString& text, int steps,
                                             Qt::WindowFlags flags, int graceDelayMs)
    : BaseProgressDialog(parent, text, flags, graceDelayMs) {
    form().progressBar->setRange(0, std::max(steps, 0));
    startJob(std::move(job));
}

SteppedProgressDialog::~SteppedProgressDialog() = default;

void SteppedProgressDialog::setStepText(int step, const QString& text) {
    form().labelStage->setText(text);
    form().progressBar->setValue(step);
    Halvane::TaskbarProgress().setValue(static_cast<unsigned long long>(std::max(step, 0)),
                                        static_cast<unsigned long long>(std::max(form().progressBar->maximum(), 0)));
}

}  // namespace BaseUILib
