#include "Qt/HVLQtGui/AdvProgressDialog.h"

#include "Qt/HVLQtGui/TimeSource.h"
#include "ModalDialogAnswerer.h"
#include "Screenshot.h"
#include "Testing/FakeScript.h"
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
    auto gate = std::make_shared<PlatformTesting::FakeGate>();
    BaseUILib::AdvProgressDialog dialog(
        nullptr, [gate] { gate->pass(); }, "Please wait while test pattern(s) are cleared", Qt::WindowFlags(0x1100),
        1000);
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(gate->waitForWaiting(1));
        clock->advance(1000);  // past the grace: the dialog shows
    });
    QImage picture;
    PlyraTest::ModalDialogAnswerer answer("AdvProgressDialog", [&](QWidget* shown) {
        picture = PlyraTest::takeScreenshot(shown, folder, "AdvProgressDialog", {"label", "progressBar", "cancel"});
        gate->open();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(picture.isNull());
}
