/*
 * Runs the progress dialogs with jobs that wait at a gate and with a clock that the test moves by
 * hand, so the grace period passes without real waiting. A test usually arms a zero-delay shot and
 * a dialog answerer first, then calls exec; the shot moves the clock once the job is at the gate,
 * and the answerer acts on the dialog when it appears and opens the gate so that exec can end. The
 * fixture shares the clock, the gate, a done flag and the recorded task-bar calls among these
 * steps. Whoever holds a job must also see to it that the gate gets opened, because both exec and
 * the destructor wait for the job.
 */
#include "Qt/HVLQtGui/AdvProgressDialog.h"

#include "Qt/HVLQtGui/TimeSource.h"
#include "LogCapture.h"
#include "ModalDialogAnswerer.h"
#include "System/TaskbarProgress.h"
#include "Testing/FakeScript.h"
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using BaseUILib::AdvProgressDialog;
using PlatformTesting::FakeGate;

namespace {

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    // Qt drops an event filter when the filter object is destroyed, so a counter declared after
    // its dialog can go first without further steps.
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++shows;
        // Returning false passes the event on, so counting does not change how the widget behaves.
        return false;
    }
};

// Every test runs on a virtual clock, with the task-bar calls recorded.
class ProgressDialog : public testing::Test {
protected:
    void SetUp() override {
        // The recorder is global and captures this fixture, so TearDown has to remove it before
        // the fixture is destroyed. The lock allows calls from a thread other than the test's.
        Halvane::TaskbarProgress::setRecorderForTesting([this](const std::string& call) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_taskbar.push_back(call);
        });
    }
    void TearDown() override {
        Halvane::TaskbarProgress::setRecorderForTesting(nullptr);
        // The override cursor belongs to the whole application, so one left behind by a dialog
        // would carry over into the next test.
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // Returns a copy made under the lock, so a test can compare it while further calls are still
    // being recorded.
    std::vector<std::string> taskbar() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taskbar;
    }
    // A job held on the gate until the test opens it.
    std::function<void()> heldJob() {
        // The job captures the shared pointers by value and not the fixture, so it keeps the gate
        // and the flag it started with even when a test puts a new gate into m_gate. The flag is
        // set after the gate, so it tells that the job ran to its end.
        return [gate = m_gate, done = m_jobDone] {
            gate->pass();
            *done = true;
        };
    }
    // On the UI thread inside exec: waits until the job is at the gate, then lets the clock run
    // up to `ms`, noting whether the dialog was visible 1 ms before.
    void advanceOnceTheJobWaits(QWidget* dialog, int ms) {
        // A zero-delay shot fires when the event loop runs, which is inside exec. With the dialog
        // as its context the shot is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [this, dialog, ms] {
            ASSERT_TRUE(m_gate->waitForWaiting(1));
            // For 1000 ms the clock goes to 999, visibility is noted, and the last step to 1000
            // ends the grace. Moving it in one step would not show that the dialog stays hidden
            // until then.
            m_clock->advance(ms - 1);
            m_visibleBeforeGrace = dialog->isVisible();
            m_clock->advance(1);
        });
    }

    std::shared_ptr<VirtualTimeSource> m_clock = std::make_shared<VirtualTimeSource>();
    // Initialised from m_clock, so it must stay declared below it; it is also destroyed before the
    // fixture lets go of the clock.
    ScopedTimeSource m_installed{m_clock};
    std::shared_ptr<FakeGate> m_gate = std::make_shared<FakeGate>();
    // Atomic because the job sets it on its own thread while the test reads it.
    std::shared_ptr<std::atomic<bool>> m_jobDone = std::make_shared<std::atomic<bool>>(false);
    // Starts as true so that a shot that never ran fails the check for false.
    bool m_visibleBeforeGrace = true;
    std::mutex m_mutex;
    std::vector<std::string> m_taskbar;
};

}  // namespace

TEST_F(ProgressDialog, TheFormHoldsTheTextABusyBarAndCancelButNoStageLine) {
    // The gate is opened before the dialog exists, so the job does not block and exec at the end
    // can finish by itself.
    m_gate->open();
    AdvProgressDialog dialog(nullptr, heldJob(), "Please wait while test pattern(s) are cleared", {}, 1000);
    EXPECT_EQ(dialog.objectName(), "AdvProgressDialog");
    EXPECT_EQ(dialog.windowTitle(), QCoreApplication::applicationName());
    auto* label = dialog.findChild<QLabel*>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Please wait while test pattern(s) are cleared");
    EXPECT_TRUE(label->font().bold());
    auto* bar = dialog.findChild<QProgressBar*>("progressBar");
    ASSERT_NE(bar, nullptr);
    // A range of 0 to 0 is how QProgressBar is told to show a busy indicator instead of a
    // percentage.
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(bar->isTextVisible());
    auto* cancel = dialog.findChild<QPushButton*>("cancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(dialog.findChild<QWidget*>("stage"), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>("labelStage"), nullptr);
    EXPECT_EQ(dialog.width(), 243);
    EXPECT_LT(dialog.height(), 309);  // shrunk to what the layout needs
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST_F(ProgressDialog, AJobDoneWithinTheGraceEndsExecWithOneAndTheDialogIsNeverShown) {
    m_gate->open();
    AdvProgressDialog dialog(nullptr, heldJob(), "Working", {}, 1000);
    ShowCounter counter(&dialog);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(*m_jobDone);
    EXPECT_EQ(counter.shows, 0);
    // The virtual clock never moved, so exec ended because the job did and not because the grace
    // ran out.
    EXPECT_EQ(m_clock->nowMs(), 0);
    EXPECT_TRUE(dialog.errorText().isEmpty());
    // The end of the run is reported to the task bar even though no "state 1" came before it.
    EXPECT_EQ(taskbar(), std::vector<std::string>{"state 0"});
}

TEST_F(ProgressDialog, AThrowingJobEndsExecWithZeroAndItsTextGoesToTheHandlers) {
    struct ThrowCase {
        const char* name;
        std::function<void()> job;
        const char* text;
    };
    const ThrowCase cases[] = {
        {"standard exception", [] { throw std::runtime_error("projector unreachable"); }, "projector unreachable"},
        {"not an exception", [] { throw 42; }, "(...) No details"},
        {"standard exception without text", [] { throw std::runtime_error(""); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the comparison below also proves that the exception is
        // logged exactly once.
        PlyraTest::LogCapture log("Common.RunCatch");
        AdvProgressDialog dialog(nullptr, c.job, "Working", {}, 1000);
        ShowCounter counter(&dialog);
        // The exception does not leave exec: it turns into the result Rejected, and its text stays
        // available in errorText.
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(counter.shows, 0);
        EXPECT_EQ(dialog.errorText().toStdString(), c.text);
        EXPECT_EQ(log.messages(), std::vector<std::string>{std::string("Caught exception: ") + c.text});
    }
}

TEST_F(ProgressDialog, AHeldJobShowsTheDialogAtTheEndOfTheGraceUntilItIsReleased) {
    AdvProgressDialog dialog(nullptr, heldJob(), "Working", {}, 1000);
    ShowCounter counter(&dialog);
    // Queued before exec is called, since exec does not return until the dialog has ended.
    advanceOnceTheJobWaits(&dialog, 1000);
    qint64 shownAt = -1;
    QString title;
    bool modal = false;
    std::vector<std::string> whileShown;
    // The handler runs while exec is still in progress, so it stores what it sees for the checks
    // afterwards. Opening the gate is its last step; without it the job would never finish and
    // exec would not return.
    PlyraTest::ModalDialogAnswerer answer("AdvProgressDialog", [&](QWidget* shown) {
        shownAt = m_clock->nowMs();
        title = shown->windowTitle();
        modal = QApplication::activeModalWidget() == &dialog && dialog.windowModality() == Qt::ApplicationModal;
        whileShown = taskbar();
        m_gate->open();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(m_visibleBeforeGrace);
    EXPECT_EQ(shownAt, 1000);
    EXPECT_EQ(title, QCoreApplication::applicationName());
    EXPECT_TRUE(modal);
    EXPECT_EQ(counter.shows, 1);
    EXPECT_FALSE(dialog.isVisible());
    // The dialog sets "state 1" when it is shown, and "state 0" follows when it ends.
    EXPECT_EQ(whileShown, std::vector<std::string>{"state 1"});
    EXPECT_EQ(taskbar(), (std::vector<std::string>{"state 1", "state 0"}));
}

TEST_F(ProgressDialog, CancelEscapeAndTheCloseButtonOnlyAskToCancelAndExecEndsWithZero) {
    struct CancelWay {
        const char* name;
        std::function<void(AdvProgressDialog&)> ask;
    };
    const CancelWay ways[] = {
        {"Cancel button",
         [](AdvProgressDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("cancel"), Qt::LeftButton); }},
        {"Escape", [](AdvProgressDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button", [](AdvProgressDialog& d) { d.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // The gate of the previous round has been opened, so each round needs a new one. It must
        // be in place before heldJob is called, which captures the current gate.
        m_gate = std::make_shared<FakeGate>();
        *m_jobDone = false;
        // The calls of a whole round are compared below, so those of the previous round must be
        // gone.
        m_taskbar.clear();
        AdvProgressDialog dialog(nullptr, heldJob(), "Working", {}, 1000);
        QSignalSpy cancelled(&dialog, &AdvProgressDialog::cancelled);
        advanceOnceTheJobWaits(&dialog, 1000);
        QString textAfter;
        bool waitCursor = false, buttonEnabled = true, visibleAfterSecond = false;
        int cancelledAfterFirst = -1, cancelledAfterSecond = -1;
        PlyraTest::ModalDialogAnswerer answer("AdvProgressDialog", [&](QWidget*) {
            way.ask(dialog);
            textAfter = dialog.findChild<QLabel*>("label")->text();
            waitCursor =
                QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            buttonEnabled = dialog.findChild<QPushButton*>("cancel")->isEnabled();
            // Counted between the two requests, so the first is shown to emit the signal and the
            // second to add nothing.
            cancelledAfterFirst = cancelled.count();
            way.ask(dialog);  // a second request changes nothing
            QTest::mouseClick(dialog.findChild<QPushButton*>("cancel"), Qt::LeftButton);
            cancelledAfterSecond = cancelled.count();
            visibleAfterSecond = dialog.isVisible();
            // Opened last, so everything above is observed while the job is still held: after a
            // request the dialog stays up until the job really ends.
            m_gate->open();
        });
        // The request decides the result: the job finishes without an exception, yet exec reports
        // Rejected. The empty error text checked below tells this case apart from a job that
        // threw.
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_TRUE(*m_jobDone);  // the job itself succeeded
        EXPECT_EQ(textAfter, "Cancelling...");
        EXPECT_TRUE(waitCursor);
        EXPECT_FALSE(buttonEnabled);
        EXPECT_EQ(cancelledAfterFirst, 1);
        EXPECT_EQ(cancelledAfterSecond, 1);
        EXPECT_TRUE(visibleAfterSecond);
        // The wait cursor was set during the run and has to be taken back by the time exec
        // returns.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(dialog.errorText().isEmpty());
        EXPECT_EQ(taskbar(), (std::vector<std::string>{"state 1", "state 0"}));
    }
}

TEST_F(ProgressDialog, TheDestructorWaitsForTheJob) {
    // Declared outside the block because the thread must still be joinable after the dialog's
    // destructor has waited for it.
    std::thread opener;
    {
        AdvProgressDialog dialog(nullptr, heldJob(), "Working", {}, 1000);
        // The job is released from another thread because this one blocks in the dialog's
        // destructor at the end of the block. Had the destructor not waited, the flag could still
        // be false at the check below.
        opener = std::thread([gate = m_gate] {
            if (gate->waitForWaiting(1))
                gate->open();
        });
        // The caller gives up before exec (as after a throw of its own).
    }
    EXPECT_TRUE(*m_jobDone);
    opener.join();
}

TEST_F(ProgressDialog, StagedAndSteppedDialogsShowTheirStageAndStep) {
    // One opened gate serves both dialogs, since each heldJob call here captures the same gate.
    m_gate->open();
    BaseUILib::StagedProgressDialog staged(nullptr, heldJob(), "Working", {}, 1000);
    staged.setStageText("Stage 2");
    ASSERT_NE(staged.findChild<QLabel*>("labelStage"), nullptr);
    EXPECT_EQ(staged.findChild<QLabel*>("labelStage")->text(), "Stage 2");
    EXPECT_EQ(staged.exec(), QDialog::Accepted);

    BaseUILib::SteppedProgressDialog stepped(nullptr, heldJob(), "Working", 10, {}, 1000);
    // Removes what the staged dialog's run recorded, so that just the step's call is left to
    // compare.
    m_taskbar.clear();
    stepped.setStepText(3, "Projector 3");
    EXPECT_EQ(stepped.findChild<QLabel*>("labelStage")->text(), "Projector 3");
    EXPECT_EQ(stepped.findChild<QProgressBar*>("progressBar")->value(), 3);
    // Step 3 of the 10 given to the constructor is reported as "value 3/10", before exec has been
    // called.
    EXPECT_EQ(taskbar(), std::vector<std::string>{"value 3/10"});
    EXPECT_EQ(stepped.exec(), QDialog::Accepted);
}

// The hand-over between the pool thread and the dialog, under the sanitizers: each round a job
// writes what the dialog reads after it, throws every third round, and every fifth dialog is
// destroyed without exec while its job still runs.
TEST_F(ProgressDialog, JobsHandTheirOutcomeToTheirDialogsUnderLoad) {
    constexpr int kRounds = 100;
    int accepted = 0, rejected = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto written = std::make_shared<std::vector<int>>();
        // The vector has no lock of its own. Reading it is valid just because exec or the
        // destructor returns after the job has finished, and that ordering is what the sanitizers
        // check.
        auto job = [written, round] {
            for (int i = 0; i < 50; ++i)
                written->push_back(i * round);
            // The throw comes after the writes, so 50 entries are expected whether the job fails
            // or not.
            if (round % 3 == 0)
                throw std::runtime_error("round " + std::to_string(round));
        };
        auto dialog = std::make_unique<AdvProgressDialog>(nullptr, job, "Working", Qt::WindowFlags(), 1000);
        if (round % 5 == 4) {
            // Destroying the dialog waits for the job. In round 9, for example, the job also
            // throws, and that exception must not come out of the destructor.
            dialog.reset();
            EXPECT_EQ(written->size(), 50u);
            continue;
        }
        const int result = dialog->exec();
        EXPECT_EQ(written->size(), 50u);
        if (round % 3 == 0) {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_EQ(dialog->errorText().toStdString(), "round " + std::to_string(round));
            ++rejected;
        } else {
            EXPECT_EQ(result, QDialog::Accepted);
            ++accepted;
        }
    }
    // Of 100 rounds, 20 are destroyed without exec, which leaves 80. Of the 34 rounds that throw,
    // 7 are among those destroyed, so 27 are rejected and 53 accepted.
    EXPECT_EQ(accepted + rejected, kRounds - kRounds / 5);
}
