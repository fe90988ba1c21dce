/*
 * Builds the small dialogs and panels one at a time, fills in the data they display, and saves a
 * picture of each through takeScreenshot, which gets the names of the child widgets concerned. A
 * null picture fails the test. The fixture looks up the target folder first and skips the test
 * when there is none. Most dialogs are opened with show(), which returns at once; the progress
 * dialog blocks in its own run() and is photographed from a callback. Process-wide state that a
 * test replaces is put back at its end.
 */
#include "PlyraMain/dialogs/AboutDialog.h"
#include "PlyraMain/dialogs/EmptyPanel.h"
#include "PlyraMain/dialogs/IntroPanel.h"
#include "PlyraMain/dialogs/KeystonePointsNotification.h"
#include "PlyraMain/dialogs/OperationInProgressDialog.h"
#include "PlyraMain/dialogs/ProjectorApplicationDialog.h"
#include "PlyraMain/dialogs/SaveGeometryBeforeContinuingDialog.h"
#include "DialogTestSupport.h"
#include "ModalDialogAnswerer.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Screenshot.h"
#include "Testing/FakeScript.h"
#include "SettingsSandbox.h"

#include <QSettings>

#include <gtest/gtest.h>

// The small dialogs and panels as the screen shows them; run by the screenshot entries only (on
// a virtual X display), the other runs leave them out.

namespace {

class Screenshot : public DialogTest::DialogWorld {
protected:
    void SetUp() override {
        // Looked up in SetUp because a skip there also keeps the test body from running, so no
        // window is opened without a folder.
        m_folder = PlyraTest::screenshotFolder();
        if (m_folder.isEmpty())
            GTEST_SKIP() << "the screenshot entry sets the folder";
    }
    QString m_folder;
};

}  // namespace

TEST_F(Screenshot, ProjectorApplicationDialog) {
    ProjectorApplicationDialog dialog(BlendModeAdvancedPlanar, BlendModePlanar);
    dialog.show();
    EXPECT_FALSE(PlyraTest::takeScreenshot(
                     &dialog, m_folder, "ProjectorApplicationDialog",
                     {"labelProjApplication", "cmdLnkBtnApplyAndSwitch", "cmdLnkBtnApplyNoSwitch", "btnCancel"})
                     .isNull());
}

TEST_F(Screenshot, IntroPanel) {
    // Has to exist before the first QSettings below, so that the sample entries are written under
    // the sandbox.
    PlyraTest::SettingsSandbox sandbox;
    {
        // The inner block destroys this object, which writes out pending changes, before the panel
        // looks for its recent files.
        QSettings settings;
        settings.setValue("recent0", "/srv/shows/dome/planetarium-2024.plyrax");
        settings.setValue("recent1", "/srv/shows/hall/main-stage.plyrax");
        settings.setValue("recent2", "/home/operator/tests/three-projector-wall.plyrax");
    }
    IntroPanel panel;
    panel.resize(1000, 560);
    // Called after the entries are stored, so that the recent-file buttons have something to show.
    panel.updateRecentFiles();
    panel.show();
    EXPECT_FALSE(PlyraTest::takeScreenshot(&panel, m_folder, "IntroPanel",
                                           {"commandIntroNew", "commandIntroOpen", "commandIntroRecent0",
                                            "commandIntroRecent1", "commandIntroRecent2"})
                     .isNull());
}

TEST_F(Screenshot, EmptyPanel) {
    EmptyPanel panel(nullptr);
    panel.resize(600, 400);
    panel.show();
    EXPECT_FALSE(PlyraTest::takeScreenshot(&panel, m_folder, "EmptyPanel", {"btnProjectorAdd", "label"}).isNull());
}

TEST_F(Screenshot, OperationInProgressDialog) {
    // The dialog's sleeps only advance this clock, so waiting costs no real time. The lambda below
    // holds a shared pointer, which keeps the clock alive for as long as the sleep function is
    // installed.
    auto clock = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource installed(clock);
    // installSleep hands back the function it replaces; it is kept here for the last line of the
    // test.
    OperationInProgressDialog::Sleep previous =
        OperationInProgressDialog::installSleep([clock](int ms) { clock->advance(ms); });
    // The operation waits at this gate, so the dialog cannot finish before its picture is taken.
    auto gate = std::make_shared<PlatformTesting::FakeGate>();
    {
        // The block ends the dialog and its answerer before the earlier sleep function returns to
        // its place.
        OperationInProgressDialog dialog([gate] { gate->pass(); }, "Downloading warp");
        QImage picture;
        // Set up before run(), which does not return until the operation is over; the callback is
        // the only place where the test can reach the open dialog.
        PlyraTest::ModalDialogAnswerer answer("OperationInProgressDialog", [&](QWidget* shown) {
            picture = PlyraTest::takeScreenshot(shown, m_folder, "OperationInProgressDialog",
                                                {"labelUserMessage", "labelBusyIndicator"});
            // Opened after the picture: the operation then ends and run() can return.
            gate->open();
        });
        dialog.run();
        EXPECT_FALSE(picture.isNull());
    }
    OperationInProgressDialog::installSleep(std::move(previous));
}

TEST_F(Screenshot, KeystonePointsNotification) {
    KeystonePointsNotification notice;
    notice.show();
    EXPECT_FALSE(
        PlyraTest::takeScreenshot(&notice, m_folder, "KeystonePointsNotification",
                                  {"lblKeystonePointsNotification", "label", "label_2", "btnContinue", "btnCancel"})
            .isNull());
}

TEST_F(Screenshot, SaveGeometryBeforeContinuingDialog) {
    SaveGeometryBeforeContinuingDialog question;
    question.show();
    EXPECT_FALSE(
        PlyraTest::takeScreenshot(&question, m_folder, "SaveGeometryBeforeContinuingDialog",
                                  {"label_3", "label_2", "label", "saveButton", "discardButton", "cancelButton"})
            .isNull());
}

TEST_F(Screenshot, AboutDialog) {
    // Both values belong to the whole process, so they are saved here and restored once the dialog
    // is gone; later tests would otherwise see the sample ones.
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationName("Halvane Plyra");
    QCoreApplication::setApplicationVersion("2.11");
    {
        AboutDialog about("Build 2.11.0.4 Dec 19 2026", "2012", Qt::Dialog);
        about.show();
        EXPECT_FALSE(PlyraTest::takeScreenshot(
                         &about, m_folder, "AboutDialog",
                         {"logoLabel", "mainLabel", "buildDetails", "licenceText", "labelNotice", "buttonBox"})
                         .isNull());
    }
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
}
