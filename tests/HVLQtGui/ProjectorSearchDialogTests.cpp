/*
 * Drives the search dialog over a scripted finder and an observer that records its calls, checking
 * how its window is built, when showing it starts a search and what ends it. Tests that use exec()
 * queue their user actions on a zero timer first, because exec() blocks until the dialog is hidden
 * or closed. The results are then read from the observer, since the return code is the same for an
 * accepted hand-over, a cancel and a closed window.
 */
#include "Qt/HVLQtGui/search/ProjectorSearchDialog.h"
#include "Qt/HVLQtGui/search/ProjectorSearchPanel.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "ProjectorSearchFixtures.h"
#include "RecordingMessageHook.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"
#include "Testing/ScriptedFinder.h"
#include <QGridLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using SearchTest::child;
using SearchTest::RecordingObserver;
using SearchTest::step;

namespace {

// The flags both clients pass: a title bar, a customised frame and a close button only.
const Qt::WindowFlags kClientFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

// The member order matters: the dialog is given the observer's address, so the observer is
// declared before it, and as the last member the dialog is destroyed first, while the finder and
// the observer still exist.
struct DialogFixture {
    DialogFixture() : dialog(nullptr, &observer, -1, kClientFlags, -1) {}
    QTableWidget& table() const { return *child<QTableWidget>(dialog, "resultsTable"); }

    PlyraTest::SettingsSandbox sandbox;
    PlyraTest::RecordingMessageHook messages;
    PlatformTesting::ScriptedFinder finder;
    RecordingObserver observer;
    ProjectorSearchDialog dialog;
};

}  // namespace

TEST(ProjectorSearchDialog, BuildsTheSelectProjectorsWindowAroundThePanel) {
    DialogFixture f;
    EXPECT_EQ(f.dialog.objectName(), "ProjectorSearchDialog");
    EXPECT_EQ(f.dialog.windowTitle(), "Select Projectors");
    EXPECT_EQ(f.dialog.size(), QSize(590, 600));
    // The mask leaves out further flags that Qt may set on the window by itself.
    EXPECT_EQ(f.dialog.windowFlags() & kClientFlags, kClientFlags);
    auto* grid = child<QGridLayout>(f.dialog, "gridLayout_5");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->spacing(), 2);
    EXPECT_EQ(grid->contentsMargins(), QMargins(2, 2, 2, 2));
    ASSERT_NE(f.dialog.panel(), nullptr);
    EXPECT_EQ(f.dialog.panel()->parent(), &f.dialog);
    EXPECT_EQ(grid->indexOf(f.dialog.panel()), 0);
    EXPECT_TRUE(f.messages.messages().empty());
}

TEST(ProjectorSearchDialog, ShowingSearchesOnlyWithAutomaticSearch) {
    struct Case {
        bool autoSearch;
        bool autoSelect;
        size_t searches;
        bool busy;
    };
    // Automatic selection alone does nothing on show; it needs the automatic search, and only the
    // two together set the busy cursor and start a timer.
    const Case cases[] = {
        {false, false, 0, false}, {false, true, 0, false}, {true, false, 1, false}, {true, true, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoSearch * 2 + c.autoSelect);
        // The virtual clock is installed before the fixture and so outlives it. It is not advanced
        // here, which leaves the selection timer pending when it is counted.
        auto clock = std::make_shared<VirtualTimeSource>();
        ScopedTimeSource installed(clock);
        DialogFixture f;
        if (c.autoSearch)
            f.dialog.setAutoSearch();
        if (c.autoSelect)
            f.dialog.setAutoSelect();
        f.dialog.show();
        const auto requests = f.finder.broadcastRequests();
        ASSERT_EQ(requests.size(), c.searches);
        if (c.searches) {
            EXPECT_EQ(requests[0].port, 0) << "the Default choice";
            EXPECT_EQ(requests[0].pacing, 20) << "the slider's Safe end";
        }
        EXPECT_EQ(QGuiApplication::overrideCursor() != nullptr, c.busy);
        EXPECT_EQ(clock->activeTimerCount(), c.busy ? 1 : 0);
        f.dialog.hide();
        // The override cursor belongs to the whole application. Clicking a button cancels the
        // pending selection and gives the cursor back, so the next case starts without one.
        f.dialog.panel()->findChild<QPushButton*>("selectNoneButton")->click();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(ProjectorSearchDialog, AnAcceptedHandOverHidesTheDialogAndExecAnswersRejected) {
    DialogFixture f;
    f.finder.setScript({step(L"10.0.0.1", L"a", L"m"), step(L"10.0.0.2", L"b", L"m")});
    f.dialog.setAutoSearch();
    f.dialog.setSingleSelection();
    EXPECT_TRUE(f.dialog.panel()->findChild<QPushButton*>("selectAllButton")->isHidden());
    QTimer::singleShot(0, &f.dialog, [&] {
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.table().rowCount() == 2; }, "two rows"));
        f.table().selectRow(1);
        QTest::mouseClick(f.dialog.panel()->findChild<QPushButton*>("useSelectedButton"), Qt::LeftButton);
    });
    // 0 is QDialog::Rejected even though a device was handed over, so a caller has to learn the
    // outcome from the observer.
    EXPECT_EQ(f.dialog.exec(), 0);
    EXPECT_FALSE(f.dialog.isVisible());
    ASSERT_EQ(f.observer.handOvers.size(), 1u);
    EXPECT_EQ(f.observer.handOvers[0].size(), 1u);
}

TEST(ProjectorSearchDialog, ClosingTheWindowLeavesTheObserverUntouched) {
    DialogFixture f;
    QTimer::singleShot(0, &f.dialog, [&] { f.dialog.close(); });
    EXPECT_EQ(f.dialog.exec(), 0);
    EXPECT_TRUE(f.observer.handOvers.empty());
    EXPECT_TRUE(f.observer.limitCalls.empty());
}

TEST(ProjectorSearchDialog, AnObserverThatKeepsItOpenKeepsItShown) {
    DialogFixture f;
    // Both answers must be false to keep the dialog open; either one being true would close it
    // after the hand-over.
    f.observer.wereAdded = false;
    f.observer.closeAnyway = false;
    f.finder.setScript({step(L"10.0.0.1", L"a", L"m")});
    f.dialog.setAutoSearch();
    bool shownAfterOk = false;
    QTimer::singleShot(0, &f.dialog, [&] {
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return f.table().rowCount() == 1; }, "the row"));
        f.table().selectRow(0);
        QTest::mouseClick(f.dialog.panel()->findChild<QPushButton*>("useSelectedButton"), Qt::LeftButton);
        shownAfterOk = f.dialog.isVisible();
        // OK has left the dialog open, so this click is what lets exec() return.
        QTest::mouseClick(f.dialog.panel()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    });
    EXPECT_EQ(f.dialog.exec(), 0);
    EXPECT_TRUE(shownAfterOk);
    EXPECT_EQ(f.observer.handOvers.size(), 1u);
}

TEST(ProjectorSearchDialog, TheObserverFlagStartsCleared) {
    RecordingObserver observer;
    EXPECT_EQ(observer.flagValue(), 0);
    SelectedDeviceObserver& base = observer;
    // The qualified calls bypass the recording overrides and reach the defaults of the base class.
    EXPECT_TRUE(base.SelectedDeviceObserver::closeWhenNothingAdded());
    EXPECT_FALSE(base.SelectedDeviceObserver::selectionLimitExceeded(2, 3));
    EXPECT_FALSE(base.SelectedDeviceObserver::filterDevice(nullptr, DeviceTemplateDetails()));
}
