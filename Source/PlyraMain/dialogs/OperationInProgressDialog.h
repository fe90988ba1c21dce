#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include <QFuture>
#include <QFutureWatcher>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class OperationInProgressDialog;
}

/// Runs one long job on the global thread pool while the user waits. run() waits up to one
/// second without processing events (asking every 50 ms, through the injectable sleep and the
/// toolkit's time source); a job still running then gets a small modal window with the message
/// and a spinner, without title-bar buttons, that no key closes and that closes itself with 1
/// when the job ends. The dialog does not look at the job's outcome and cannot cancel it.
/// Thread rule: the dialog lives on the UI thread and only the job runs on the pool; the job's
/// end reaches the dialog through a state guarded by one mutex, and the destructor waits for
/// the job, so a caller that destroys the dialog sees everything the job did.
class PLYRAMAIN_EXPORT OperationInProgressDialog : public HVLApplicationDialog {
    Q_OBJECT

public:
    /// How run() waits between two looks at the job.
    using Sleep = std::function<void(int milliseconds)>;

    /// Starts `job` before it returns.
    OperationInProgressDialog(std::function<void()> job, const QString& message, QWidget* parent = nullptr);
    /// Waits for the job.
    ~OperationInProgressDialog() override;

    /// Returns once the job has finished (see the class comment).
    void run();
    /// Waits up to `timeoutMs` for the job without processing events; true once it has ended.
    bool waitForJob(int timeoutMs) const;

    /// Installs how run() sleeps (null: the thread really sleeps) and answers the one before.
    /// UI thread only.
    static Sleep installSleep(Sleep sleep);

public Q_SLOTS:
    /// Closes the dialog with 1; the watcher calls it when the job ends.
    void operationCompleted();

protected:
    /// Escape and Enter are ignored; no key reaches the dialog.
    void keyPressEvent(QKeyEvent* event) override;

public:
    /// The job's end, shared with the pool thread (OperationInProgressDialog.cpp).
    struct JobState;

private:
    bool jobEnded() const;

    std::unique_ptr<Ui::OperationInProgressDialog> m_ui;
    std::shared_ptr<JobState> m_job;
    QFuture<void> m_future;
    QFutureWatcher<void> m_watcher;
};
