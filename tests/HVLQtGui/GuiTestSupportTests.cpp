/*
 * Tests the helpers that the widget tests rely on: a hook that answers message boxes from a
 * script, a sandbox for settings, an answerer for modal dialogs, and a bounded wait. The hook and
 * the sandbox change state of the whole application, so their tests also check that the earlier
 * state is back once the object is gone. For the answerer and the wait, the cases where nothing
 * ever happens matter as much: they must end with a test failure and not hang. Those failures are
 * caught with EXPECT_NONFATAL_FAILURE and compared by their text.
 */
#include "ModalDialogAnswerer.h"
#include "RecordingMessageHook.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"
#include "Qt/HVLQtGui/MessageBoxes.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using PlyraTest::ModalDialogAnswerer;
using PlyraTest::RecordingMessageHook;
using PlyraTest::SettingsSandbox;

TEST(RecordingMessageHook, RecordsEachMessageAndAnswersFromItsScript) {
    RecordingMessageHook hook;
    // Answers are used in the order they were queued, one for each message.
    hook.answerNext(QMessageBox::Yes);
    hook.answerNext(QMessageBox::Discard);
    EXPECT_EQ(askQuestion(nullptr, "Halvane Plyra", "Remove?"), QMessageBox::Yes);
    // The scripted Discard comes back although the call names just Close, so the hook does not
    // check an answer against the buttons offered.
    EXPECT_EQ(showWarningMessage(nullptr, "W", "Careful", QMessageBox::Close), QMessageBox::Discard);
    // With the script used up the caller's default button comes back.
    EXPECT_EQ(showCriticalMessage(nullptr, "C", "Broken", QMessageBox::Close, QMessageBox::Close), QMessageBox::Close);
    EXPECT_EQ(hook.pendingAnswers(), 0);
    ASSERT_EQ(hook.messages().size(), 3u);
    // The kinds seen here are 1 for a question, 2 for a warning and 3 for a critical message.
    EXPECT_EQ(hook.messages()[0].kind, 1);
    EXPECT_EQ(hook.messages()[0].title, "Halvane Plyra");
    EXPECT_EQ(hook.messages()[1].kind, 2);
    EXPECT_EQ(hook.messages()[2].kind, 3);
    EXPECT_EQ(hook.texts(), (std::vector<QString>{"Remove?", "Careful", "Broken"}));
}

TEST(RecordingMessageHook, PutsThePreviousHookBackAtItsEnd) {
    int outerCalls = 0;
    ScopedMessageBoxHook outer([&](int, const QString&, const QString&) {
        ++outerCalls;
        return int(QMessageBox::Ok);
    });
    {
        RecordingMessageHook hook;
        // Only the inner hook sees this message. Were it passed on as well, outerCalls would end
        // at 2 instead of 1.
        showInformationMessage(nullptr, "t", "inner");
        EXPECT_EQ(hook.messages().size(), 1u);
    }
    showInformationMessage(nullptr, "t", "outer");
    EXPECT_EQ(outerCalls, 1);
}

TEST(SettingsSandbox, SettingsLandInTheSandboxesIniFileUnderTheApplicationsNames) {
    // Remembered before the sandbox exists, because the sandbox sets names of its own and has to
    // put these back.
    const QString organizationBefore = QCoreApplication::organizationName();
    const QString applicationBefore = QCoreApplication::applicationName();
    QString path;
    {
        SettingsSandbox sandbox;
        ASSERT_TRUE(sandbox.isValid());
        EXPECT_EQ(QSettings::defaultFormat(), QSettings::IniFormat);
        EXPECT_TRUE(sandbox.iniText().isEmpty());
        {
            QSettings settings;
            EXPECT_EQ(settings.fileName(), sandbox.iniPath());
            settings.setValue("developerMode", true);
            // QSettings may hold changes back, so sync writes them out before the file is read as
            // text below.
            settings.sync();
            ASSERT_EQ(settings.status(), QSettings::NoError);
        }
        EXPECT_EQ(QFileInfo(sandbox.iniPath()).fileName(), "Halvane Plyra.ini");
        EXPECT_EQ(QFileInfo(sandbox.iniPath()).dir().dirName(), "Halvane");
        // A key without a group is written under [General] in an INI file.
        EXPECT_EQ(sandbox.iniText(), "[General]\ndeveloperMode=true\n");

        ASSERT_TRUE(sandbox.writeIniText("[General]\nrecent0=C:/a.plyra\n"));
        // A new QSettings object reads the text written by hand, so a test can prepare its
        // settings as a file.
        EXPECT_EQ(QSettings().value("recent0").toString(), "C:/a.plyra");
        // Copied while the sandbox is alive, since the check for the deleted file comes after its
        // end.
        path = sandbox.iniPath();
    }
    EXPECT_FALSE(QFileInfo::exists(path));  // the folder went with the sandbox
    EXPECT_EQ(QCoreApplication::organizationName(), organizationBefore);
    EXPECT_EQ(QCoreApplication::applicationName(), applicationBefore);
}

TEST(ModalDialogAnswerer, AnswersTheModalDialogOfItsNameOnceItIsUp) {
    QDialog dialog;
    dialog.setObjectName("Confirm");
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("okButton");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Another modal dialog comes first: the answerer waits for the right one.
    QDialog other;
    other.setObjectName("Other");
    // Both answerers are armed before the first exec. While "Other" is up, the one for "Confirm"
    // has to leave it alone and keep looking, which the check between the two exec calls confirms.
    ModalDialogAnswerer answerOther("Other", PlyraTest::rejectDialog());
    ModalDialogAnswerer answer("Confirm", PlyraTest::clickButton("okButton"));
    EXPECT_EQ(other.exec(), QDialog::Rejected);
    EXPECT_FALSE(answer.answered());
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(answerOther.answered());
}

TEST(ModalDialogAnswerer, FailsTheTestWhenTheDialogNeverComes) {
    // The answerer is limited to 3 rounds and each processEvents call gives it one, so the third
    // uses up the limit and reports the failure.
    EXPECT_NONFATAL_FAILURE(
        {
            ModalDialogAnswerer answer("Missing", PlyraTest::rejectDialog(), 3);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(answer.rounds(), 3);
        },
        "not \"Missing\", after 3 rounds");
    // No events are processed here at all: an answerer that goes out of scope without having
    // answered reports that by itself.
    EXPECT_NONFATAL_FAILURE({ ModalDialogAnswerer answer("Gone", PlyraTest::rejectDialog()); },
                            "no modal dialog \"Gone\" came up");
}

TEST(WaitUntil, ProcessesEventsUntilTheConditionHolds) {
    // A posted event: only processing the events makes the condition come.
    bool delivered = false;
    // The shot needs the event loop, so a wait that merely slept would never see the flag change.
    QTimer::singleShot(0, [&] { delivered = true; });
    EXPECT_TRUE(PlyraTest::waitUntil([&] { return delivered; }, "the zero-delay shot"));

    // A condition another thread makes while the UI thread waits.
    std::atomic<bool> flag{false};
    // No event announces this change, so the wait has to test its condition again by itself. The
    // thread holds a reference to the flag and is therefore joined before the flag goes out of
    // scope.
    std::thread setter([&] { flag = true; });
    EXPECT_TRUE(PlyraTest::waitUntil([&] { return flag.load(); }, "the other thread's flag"));
    setter.join();
}

TEST(WaitUntil, AConditionThatNeverComesFailsAtTheBound) {
    // Starts as true, so the final check proves that waitUntil returned false at its 1 ms bound in
    // addition to reporting the failure.
    bool answer = true;
    EXPECT_NONFATAL_FAILURE(answer = PlyraTest::waitUntil([] { return false; }, "nothing", 1),
                            "still waiting for nothing after 1 ms");
    EXPECT_FALSE(answer);
}
