#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QDialog>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class AdvProgressDialog;
}

namespace BaseUILib {

/// A long operation the user waits for: the job runs on the global thread pool while the UI
/// thread sits in exec(). The dialog stays hidden when the job ends within the grace delay
/// (taken from the toolkit's time source); otherwise it shows a busy bar, the text and a
/// Cancel button until the job ends. Cancel, Escape and the close button only ask the job to
/// stop (cancelled()); the dialog closes when the job has ended.
/// Thread rule: the dialog lives on the UI thread; only the job runs elsewhere, and its outcome
/// reaches the dialog through a state the two share under one mutex. The destructor waits for
/// the job, so no job outlives its dialog.
class HVLQTGUI_EXPORT BaseProgressDialog : public QDialog {
    Q_OBJECT
public:
    BaseProgressDialog(QWidget* parent, const QString& text, Qt::WindowFlags flags, int graceDelayMs);
    ~BaseProgressDialog() override;

    /// 1 when the job ended normally and nobody cancelled, 0 when it threw or was cancelled.
    /// Returns only once the job has ended.
    int exec() override;

    /// The text of the exception the job ended with; empty while it runs or when it ended
    /// normally. UI thread.
    QString errorText() const { return m_errorText; }

public Q_SLOTS:
    /// Escape comes here: asks to cancel while the job runs (again: nothing more); closes with
    /// 0 once the job has ended.
    void reject() override;

Q_SIGNALS:
    /// Once, when the user asks to cancel: the only way a job learns of it.
    void cancelled();

protected Q_SLOTS:
    void on_cancel_clicked();
    void futureFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    /// Hands `job` to the global thread pool; at most once per dialog.
    void startJob(std::function<void()> job);
    Ui::AdvProgressDialog& form() { return *m_ui; }

public:
    /// The outcome a job hands to its dialog (AdvProgressDialog.cpp).
    struct JobState;

private:
    std::unique_ptr<Ui::AdvProgressDialog> m_ui;
    QFuture<void> m_future;
    QFutureWatcher<void> m_watcher;
    int m_graceDelayMs;
    bool m_cancelling = false;
    bool m_waitCursorSet = false;  // by on_cancel_clicked, until futureFinished restores it
    bool m_finishHandled = false;  // futureFinished ran: exec answers without showing
    bool m_failed = false;         // the job threw (also with an empty text)
    QString m_errorText;
    std::shared_ptr<JobState> m_job;  // shared with the running job
};

/// The progress dialog the application uses: the job starts at construction, the grace delay
/// counts from exec(); no stage line.
class HVLQTGUI_EXPORT AdvProgressDialog : public BaseProgressDialog {
    Q_OBJECT
public:
    AdvProgressDialog(QWidget* parent, std::function<void()> job, const QString& text, Qt::WindowFlags flags,
                      int graceDelayMs);
    ~AdvProgressDialog() override;
};

/// A progress dialog that keeps the stage line under its text.
class HVLQTGUI_EXPORT StagedProgressDialog : public BaseProgressDialog {
    Q_OBJECT
public:
    StagedProgressDialog(QWidget* parent, std::function<void()> job, const QString& text, Qt::WindowFlags flags,
                         int graceDelayMs);
    ~StagedProgressDialog() override;

public Q_SLOTS:
    void setStageText(const QString& test);
};

/// A progress dialog that counts `steps` steps on its bar and the task-bar button.
class HVLQTGUI_EXPORT SteppedProgressDialog : public BaseProgressDialog {
    Q_OBJECT
public:
    SteppedProgressDialog(QWidget* parent, std::function<void()> job, const QString& text, int steps,
                          Qt::WindowFlags flags, int graceDelayMs);
    ~SteppedProgressDialog() override;

public Q_SLOTS:
    void setStepText(int step, const QString& text);
};

}  // namespace BaseUILib
