/*
 * Runs the launcher's window start to finish inside the test process and checks what it shows,
 * reports and returns. Since runWindow blocks while its event loop runs, a test first registers a
 * callback with whenTheLoopRuns, then calls runWindow. The callback looks at the live top-level
 * widgets, stores what it saw in the test's locals and ends the loop with an exit code. The
 * expectations on those locals follow once runWindow has returned.
 */
#include "WindowRun.h"

#include "PlyraMain/shell/Plyra.h"
#include "PlyraMain/dialogs/IntroPanel.h"
#include "PlyraControl/document/PlyraManager.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "Testing/FakeDeviceManager.h"
#include "RecordingMessageHook.h"
#include "SettingsSandbox.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSplashScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

// The launcher's window run in this process: the plug-in folder, the window and its document
// path, with the device manager a fake whose plug-ins come from a folder of the test.

namespace {

// Counts hidden widgets too, so a result of 0 means that the widgets are destroyed and not merely
// closed.
template <class T>
int topLevelCount() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<T*>(widget))
            ++count;
    return count;
}

/// Runs `body` once the event loop of the run waits for events. The splash screen processes
/// events while it waits for the window to be exposed, where quitting would be lost; only an
/// event loop waits for more events, and a check re-armed by a zero-delay timer would keep the
/// splash screen's wait busy for its whole second.
void whenTheLoopRuns(std::function<void()> body) {
    // The slot has to disconnect itself, but its connection is known only after connect() returns;
    // the shared pointer lets the slot read it later.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                [waiting, body] {
                                    // The level is 0 while events are only being processed without
                                    // a running event loop, as in the splash screen's wait. The
                                    // connection then stays for a later signal.
                                    if (QThread::currentThread()->loopLevel() == 0)
                                        return;
                                    // The signal comes before each wait of the dispatcher, so
                                    // without this the body would be scheduled again and again.
                                    QObject::disconnect(*waiting);
                                    // The body then runs as an ordinary event of the loop instead
                                    // of inside the dispatcher's signal.
                                    QTimer::singleShot(0, body);
                                });
}

// Installs the fake device manager and puts back the process-wide state a run may change, the
// plug-in folder variable and the dialog flags, so that tests do not affect one another.
class WindowRun : public testing::Test {
protected:
    WindowRun() {
        manager.install();
        // The text is copied into a string because a later setenv may invalidate the pointer. The
        // separate flag tells an unset variable from one set to an empty value.
        const char* previous = std::getenv("HALVANE_DEVICE_PLUGIN_DIR");
        m_hadFolder = previous != nullptr;
        if (previous)
            m_previousFolder = previous;
    }
    ~WindowRun() override {
        if (m_hadFolder)
            ::setenv("HALVANE_DEVICE_PLUGIN_DIR", m_previousFolder.c_str(), 1);
        else
            ::unsetenv("HALVANE_DEVICE_PLUGIN_DIR");
        HVLApplicationDialog::dialogFlags = m_previousFlags;
    }
    // Must be called before runWindow; the destructor undoes it.
    void usePluginFolder(const QString& path) {
        ::setenv("HALVANE_DEVICE_PLUGIN_DIR", path.toLocal8Bit().constData(), 1);
    }
    // Needs the process to have created a QApplication, not just a QCoreApplication, before the
    // test starts.
    QApplication& application() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

    QTemporaryDir folder;
    PlyraTest::SettingsSandbox settings;
    PlatformTesting::FakeDeviceManager manager;
    PlyraTest::RecordingMessageHook messages;

private:
    bool m_hadFolder = false;
    std::string m_previousFolder;
    // Taken while the fixture is constructed, before the test body can replace the flags.
    std::shared_ptr<IApplicationDialogFlags> m_previousFlags = HVLApplicationDialog::dialogFlags;
};

TEST(WindowDocumentPath, JoinsTheArgumentsAfterTheProgramByBlanks) {
    // The first argument is dropped and the rest are joined with one blank each, which restores a
    // path that was split at its blanks.
    EXPECT_EQ(PlyraLauncher::windowDocumentPath({"Plyra", "My", "Shows/hall.plyrax"}),
              QStringLiteral("My Shows/hall.plyrax"));
    EXPECT_EQ(PlyraLauncher::windowDocumentPath({"Plyra", "hall.plyrax"}), QStringLiteral("hall.plyrax"));
    EXPECT_EQ(PlyraLauncher::windowDocumentPath({"Plyra"}), QString());
    EXPECT_EQ(PlyraLauncher::windowDocumentPath({}), QString());
}

TEST_F(WindowRun, AMissingPluginFolderSaysSoAndEndsWithoutAWindow) {
    ASSERT_TRUE(folder.isValid());
    usePluginFolder(folder.filePath("missing"));
    // No callback is registered to end a loop, so the run has to return 1 by itself before it
    // enters one.
    EXPECT_EQ(PlyraLauncher::runWindow(application(), {"Plyra"}), 1);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, 3);
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Halvane Plyra"));
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Unable to initialize plugin system."));
    EXPECT_EQ(topLevelCount<Plyra>(), 0);
    EXPECT_EQ(topLevelCount<QSplashScreen>(), 0);
}

TEST_F(WindowRun, APathNamingNoFileShowsTheEmptyWindowWithoutABox) {
    ASSERT_TRUE(folder.isValid());
    usePluginFolder(folder.path());  // readable, without plug-ins
    // The second case joins to "My Shows/hall.plyrax" in the test's folder, where nothing was
    // created. The third names something that exists but is not a file.
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"no path", {"Plyra"}},
        {"missing file", {"Plyra", folder.filePath("My").toUtf8().constData(), "Shows/hall.plyrax"}},
        {"a folder", {"Plyra", folder.path()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The values of -1 and false cannot pass the checks below, so a callback that never ran is
        // noticed.
        int windows = -1;
        bool shown = false;
        bool intro = false;
        int splashesShown = -1;
        whenTheLoopRuns([&] {
            windows = topLevelCount<Plyra>();
            splashesShown = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QSplashScreen*>(widget) && widget->isVisible())
                    ++splashesShown;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<Plyra*>(widget)) {
                    shown = window->isVisible();
                    if (auto* stack = window->findChild<QStackedWidget*>(QStringLiteral("stackedPanels")))
                        intro = qobject_cast<IntroPanel*>(stack->currentWidget()) != nullptr;
                }
            // An exit code of 5 differs from the 1 of a failed start and from a plain 0, which
            // shows that runWindow hands on the loop's code.
            QCoreApplication::exit(5);
        });
        EXPECT_EQ(PlyraLauncher::runWindow(application(), c.arguments), 5);
        EXPECT_EQ(windows, 1);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(intro);
        // The splash screen closed once the window was on screen.
        EXPECT_EQ(splashesShown, 0);
        EXPECT_TRUE(messages.messages().empty());
        // The window and the splash screen are gone once the run returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(topLevelCount<Plyra>(), 0);
        EXPECT_EQ(topLevelCount<QSplashScreen>(), 0);
    }
}

TEST_F(WindowRun, AnExistingDocumentOfTheCommandLineOpensInTheWindow) {
    ASSERT_TRUE(folder.isValid());
    usePluginFolder(folder.path());  // readable, without plug-ins
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("My Shows")));
    const QString path = folder.filePath(QStringLiteral("My Shows/hall.plyrax"));
    {
        // The block ends the document's life before the run opens the file it saved.
        PlyraManager document;
        document.newConfiguration();
        document.save(path.toStdWString(), L"test");
    }
    ASSERT_TRUE(QFileInfo(path).isFile());
    QString title;
    // Starts as the opposite of what is expected, so the check fails if the callback does not find
    // the panels.
    bool intro = true;
    whenTheLoopRuns([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Plyra*>(widget)) {
                title = window->windowTitle();
                if (auto* stack = window->findChild<QStackedWidget*>(QStringLiteral("stackedPanels")))
                    intro = qobject_cast<IntroPanel*>(stack->currentWidget()) != nullptr;
            }
        QCoreApplication::exit(0);
    });
    // The path reaches the program split at its blank.
    EXPECT_EQ(PlyraLauncher::runWindow(application(),
                                       {"Plyra", folder.filePath("My").toUtf8().constData(), "Shows/hall.plyrax"}),
              0);
    EXPECT_EQ(title, QStringLiteral("Halvane Plyra - hall.plyrax"));
    EXPECT_FALSE(intro);
    // The message text is read only when the expectation fails, and then the list has a first
    // entry.
    EXPECT_TRUE(messages.messages().empty()) << messages.messages()[0].text.toStdString();
    // Carries out pending deleteLater() calls now, while the fixture's fake device manager still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
