/*
 * Brings three dialogs into a fixed state and hands each to takeScreenshot() with the folder and a
 * list of names. An empty folder skips the test before a window is built. The progress dialog runs
 * modally, so its picture is taken from a callback while its job is held at a gate; the other two
 * are opened with show() and pictured from the test body.
 */
#include "Qt/HVLQtGui/AdvProgressDialog.h"

#include "Qt/HVLQtGui/NetworkAdapterQuery.h"
#include "Qt/HVLQtGui/NetworkingDetailsDialog.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Qt/HVLQtGui/search/ProjectorSearchDialog.h"
#include "ProjectorSearchFixtures.h"
#include "SettingsSandbox.h"
#include "WaitUntil.h"
#include "ModalDialogAnswerer.h"
#include "Screenshot.h"
#include "Testing/FakeScript.h"
#include "Testing/ScriptedFinder.h"
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

// The windows of the toolkit as the screen shows them; run by the screenshot entries only
// (on a virtual X display), the other runs leave them out.

TEST(Screenshot, AdvProgressDialog) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    auto clock = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource installed(clock);
    // The job waits at this gate, which keeps the dialog open until the picture is taken. The
    // job's lambda holds its own shared pointer, so the gate lives as long as the job may use it.
    auto gate = std::make_shared<PlatformTesting::FakeGate>();
    BaseUILib::AdvProgressDialog dialog(
        nullptr, [gate] { gate->pass(); }, "Please wait while test pattern(s) are cleared", Qt::WindowFlags(0x1100),
        1000);
    // Queued before exec(), which blocks the test body. It waits until the job has reached the
    // gate and only then moves the clock by 1000, the same figure as the dialog's last argument.
    // QTimer is used because it follows real time, while the virtual clock stands still until this
    // very callback.
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(gate->waitForWaiting(1));
        clock->advance(1000);  // past the grace: the dialog shows
    });
    QImage picture;
    // Must exist before exec() starts. The picture comes first and the gate opens after it; in the
    // other order the job could finish and the dialog close before it was drawn.
    PlyraTest::ModalDialogAnswerer answer("AdvProgressDialog", [&](QWidget* shown) {
        picture = PlyraTest::takeScreenshot(shown, folder, "AdvProgressDialog", {"label", "progressBar", "cancel"});
        gate->open();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(picture.isNull());
}

namespace {

// Gives the same answer on every call. The last number of an address entry matches the first
// number of an adapter entry: eth0 (2) has two addresses with different masks, while lo (1) has
// one address and an empty list.
class ScreenshotAdapters : public INetworkAdapterQuery {
public:
    bool query(NetworkDetails& details) const override {
        details.adapters = {{1, "lo", {}}, {2, "eth0", {"192.168.0.1"}}, {3, "wlan0", {"10.0.0.1", "10.0.0.254"}}};
        details.addresses = {{"127.0.0.1", "255.0.0.0", 1},
                             {"192.168.0.10", "255.255.255.0", 2},
                             {"192.168.5.20", "255.255.0.0", 2},
                             {"10.0.0.7", "255.0.0.0", 3}};
        return true;
    }
};

}  // namespace

TEST(Screenshot, NetworkingDetailsDialog) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    // The braces matter: with parentheses this line would declare a function, not a dialog.
    NetworkingDetailsDialog dialog{ScreenshotAdapters()};
    dialog.show();
    const QImage picture = PlyraTest::takeScreenshot(&dialog, folder, "NetworkingDetailsDialog",
                                                     {"adapterName", "adapterTable", "okButton"});
    EXPECT_FALSE(picture.isNull());
}

TEST(Screenshot, ProjectorSearchDialog) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    // The sandbox, the finder and the observer are declared before the dialog, so they are
    // destroyed after it.
    PlyraTest::SettingsSandbox sandbox;
    PlatformTesting::ScriptedFinder finder;
    finder.setScript({SearchTest::step(L"10.1.2.30:3003", L"PRJ-0130", L"Main family 12K"),
                      SearchTest::step(L"10.1.2.4:3003", L"PRJ-0004", L"Main family 8K"),
                      SearchTest::step(L"192.168.0.17:5001", L"SEC-0017", L"Second family")});
    SearchTest::RecordingObserver observer;
    ProjectorSearchDialog dialog(nullptr, &observer, -1,
                                 Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint,
                                 -1);
    dialog.setAutoSearch();
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>("resultsTable");
    // Waits for the rows and also for an item in column 3 of each, as item() returns null for a
    // cell not yet filled.
    ASSERT_TRUE(PlyraTest::waitUntil(
        [&] { return table->rowCount() == 3 && table->item(0, 3) && table->item(1, 3) && table->item(2, 3); },
        "three projectors with their details"));
    // Sorting comes before selecting, because the ranges go by row position: rows 0 and 2 are the
    // first and last in sorted order, and row 1 between them is not part of either range.
    table->sortItems(1);
    table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 3), true);
    table->setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 3), true);
    const QImage picture = PlyraTest::takeScreenshot(&dialog, folder, "ProjectorSearchDialog",
                                                     {"searchModeTabs", "resultsTable", "useSelectedButton"});
    EXPECT_FALSE(picture.isNull());
}
