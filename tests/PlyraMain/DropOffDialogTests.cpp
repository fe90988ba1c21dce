/*
 * Clicks through a frameless pop-up that edits the brightness and sharpness of an EdgeBlend in
 * whole steps from -10 to 10, and checks the text shown, the values written and the number of
 * signals sent. The fixture lays the dialog over one blend, so a test sets the blend first, calls
 * open(), clicks buttons by object name and reads the blend back. A table test covers the
 * functions between values and steps, and another test edits while a second thread copies the
 * blend under the shared lock.
 */
#include "PlyraMain/dialogs/DropOffDialog.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "Common/CriticalSectionLock.h"
#include "DialogTestSupport.h"
#include "Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

class DropOffDialogTest : public DialogTest::DialogWorld {
protected:
    // The dialog as the blend layer opens it: shown and the active window.
    void open(CriticalSectionLock* lock = nullptr) {
        // A second open() drops the previous dialog here, and the spy made below starts again at
        // zero, so changes() counts from the latest open() only.
        m_dialog = std::make_unique<DropOffDialog>(&blend, lock);
        // The virtual display grabs neither a translucent nor a tool-tip window: the picture
        // shows the pop-up as a plain frameless window, with its margin.
        if (m_opaque) {
            // setWindowFlags() hides a widget, so both calls must come before show().
            m_dialog->setAttribute(Qt::WA_TranslucentBackground, false);
            m_dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        }
        m_dialog->show();
        // Only an active window can lose activation, which the test with the second window relies
        // on.
        QApplication::setActiveWindow(m_dialog.get());
        m_changes = std::make_unique<QSignalSpy>(m_dialog.get(), &DropOffDialog::newEdgeBlendValues);
    }
    void click(const char* name) {
        QAbstractButton* button = child<QAbstractButton>(m_dialog.get(), name);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString text(const char* name) { return child<QLineEdit>(m_dialog.get(), name)->text(); }
    int changes() const { return m_changes->count(); }

    EdgeBlend blend{1920, 1200};
    std::unique_ptr<DropOffDialog> m_dialog;
    std::unique_ptr<QSignalSpy> m_changes;
    bool m_opaque = false;
};

// How much of the preview's blue a pixel carries: 0 for white, 1 for the full colour.
double blueness(QRgb pixel) {
    // 144 is 255 - 111, the red of white less that of the full colour (111, 154, 211). Red 183
    // gives 72 / 144 = 0.5, and the darker curve line gives more than 1.
    return (255 - qRed(pixel)) / 144.0;
}

}  // namespace

// Brightness b has step 10 log2.5(b) and sharpness s has step 10 (log2(s) - 1), both rounded and
// held to -10..10. For 2.5 the sharpness is 10 (1.32 - 1) = 3.2, so 3; for 4.0 the brightness is
// 15.1, held at 10.
TEST(DropOffSteps, ReadValuesOnTheirLogarithmicScales) {
    struct Case {
        double value;
        int brightnessStep, sharpnessStep;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1.0, 0, -10},
        {2.0, 8, 0},  // 7.56 and 0
        {2.5, 10, 3},
        {4.0, 10, 10},
        {0.4, -10, -10},
        {std::pow(2.5, 0.049), 0, -9},
        {std::pow(2.5, 0.051), 1, -9},
        {std::pow(2.5, -0.051), -1, -10},
        {std::pow(2.0, 1.251), 9, 3},
        {std::pow(2.0, 0.749), 6, -3},  // 10 (0.749 - 1) = -2.51
        {1e300, 10, 10},
        {0.0, -10, -10},  // an infinite logarithm
        {-1.0, 0, 0},     // not a number
        {nan, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(brightnessToStep(c.value), c.brightnessStep);
        EXPECT_EQ(sharpnessToStep(c.value), c.sharpnessStep);
    }
    // Each of the 21 steps must survive the way to a value and back, or a click would start from a
    // step other than the one shown.
    for (int step = -10; step <= 10; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(brightnessToStep(brightnessOfStep(step)), step);
        EXPECT_EQ(sharpnessToStep(sharpnessOfStep(step)), step);
    }
    EXPECT_DOUBLE_EQ(brightnessOfStep(0), 1.0);
    EXPECT_DOUBLE_EQ(sharpnessOfStep(0), 2.0);
}

TEST_F(DropOffDialogTest, StepsTheMidpointAndStopsAtTen) {
    open();
    EXPECT_EQ(int(m_dialog->windowFlags() & 0x80D), 0x80D);
    EXPECT_EQ(text("valueBrightness"), "0");
    EXPECT_EQ(text("valueSharpness"), "0");

    click("btnIncreaseBrightness");
    EXPECT_DOUBLE_EQ(blend.getBrightness(), std::pow(2.5, 0.1));
    EXPECT_EQ(text("valueBrightness"), "+1");
    EXPECT_EQ(changes(), 1);
    for (int i = 0; i < 9; ++i)
        click("btnIncreaseBrightness");
    EXPECT_DOUBLE_EQ(blend.getBrightness(), 2.5);
    EXPECT_EQ(changes(), 10);
    // A click against the stop leaves the value at 2.5 but still sends the signal, hence 11.
    click("btnIncreaseBrightness");
    EXPECT_DOUBLE_EQ(blend.getBrightness(), 2.5);
    EXPECT_EQ(text("valueBrightness"), "+10");
    EXPECT_EQ(changes(), 11);
    EXPECT_DOUBLE_EQ(blend.getSharpness(), 2.0);

    // Twenty clicks lead from +10 to -10; the last two press against the lower stop, where the
    // value is 1 / 2.5 = 0.4.
    for (int i = 0; i < 22; ++i)
        click("btnDecreaseBrightness");
    EXPECT_DOUBLE_EQ(blend.getBrightness(), 0.4);
    EXPECT_EQ(text("valueBrightness"), "-10");
}

TEST_F(DropOffDialogTest, AValueOffTheScaleStepsFromItsNearestStep) {
    blend.setBrightness(2.0);
    blend.setSharpness(2.0);
    open();
    EXPECT_EQ(text("valueBrightness"), "+8");
    // 2.0 lies at 7.56 and shows as 8. The click goes on from the rounded step to 9, not to 8.56.
    click("btnIncreaseBrightness");
    EXPECT_DOUBLE_EQ(blend.getBrightness(), std::pow(2.5, 0.9));
    EXPECT_EQ(text("valueBrightness"), "+9");

    click("btnIncreaseSharpness");
    EXPECT_DOUBLE_EQ(blend.getSharpness(), std::pow(2.0, 1.1));
    EXPECT_EQ(text("valueSharpness"), "+1");
    click("btnDecreaseSharpness");
    click("btnDecreaseSharpness");
    click("btnDecreaseSharpness");
    EXPECT_DOUBLE_EQ(blend.getSharpness(), std::pow(2.0, 0.8));
    EXPECT_EQ(text("valueSharpness"), "-2");
    EXPECT_DOUBLE_EQ(blend.getBrightness(), std::pow(2.5, 0.9));
    EXPECT_EQ(changes(), 5);
}

TEST_F(DropOffDialogTest, CancelRestoresTheOpeningValuesAndOkKeepsTheLast) {
    // Both values lie between steps (7.56 and 5.85), so Cancel has to bring back the stored
    // numbers: the nearest brightness step would give 2.5^0.8 = 2.08.
    blend.setBrightness(2.0);
    blend.setSharpness(3.0);
    open();
    click("btnIncreaseBrightness");
    click("btnIncreaseSharpness");
    click("btnIncreaseSharpness");
    ASSERT_EQ(changes(), 3);
    click("btnCancel");
    EXPECT_DOUBLE_EQ(blend.getBrightness(), 2.0);
    EXPECT_DOUBLE_EQ(blend.getSharpness(), 3.0);
    // Cancel writes both values but signals once: 3 + 1.
    EXPECT_EQ(changes(), 4);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);

    open();
    click("btnDecreaseBrightness");
    click("btnDecreaseSharpness");
    const double brightness = blend.getBrightness();
    const double sharpness = blend.getSharpness();
    EXPECT_NE(brightness, 2.0);
    click("btnOk");
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_DOUBLE_EQ(blend.getBrightness(), brightness);
    EXPECT_DOUBLE_EQ(blend.getSharpness(), sharpness);
    EXPECT_EQ(changes(), 2);

    open();
    click("btnReset");
    EXPECT_DOUBLE_EQ(blend.getBrightness(), 1.0);
    EXPECT_DOUBLE_EQ(blend.getSharpness(), 2.0);
    EXPECT_EQ(text("valueBrightness"), "0");
    EXPECT_EQ(text("valueSharpness"), "0");
    EXPECT_EQ(changes(), 1);
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(DropOffDialogTest, AClickIntoAnotherWindowClosesItKeepingTheValues) {
    open();
    ASSERT_TRUE(m_dialog->isActiveWindow());
    click("btnIncreaseBrightness");
    click("btnIncreaseSharpness");
    QWidget other;
    other.show();
    // Losing activation must close the dialog at once, as no event loop runs before the checks.
    QApplication::setActiveWindow(&other);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_DOUBLE_EQ(blend.getBrightness(), std::pow(2.5, 0.1));
    EXPECT_DOUBLE_EQ(blend.getSharpness(), std::pow(2.0, 1.1));
    EXPECT_EQ(changes(), 2);
}

TEST_F(DropOffDialogTest, ThePreviewShadesTheBandUnderTheCurve) {
    open();
    QLabel* curve = child<QLabel>(m_dialog.get(), "labelCurve");
    ASSERT_NE(curve, nullptr);
    curve->setFixedSize(1000, 200);  // wide enough to tell the strips apart
    // The blend already has the Reset values; the click is there to have the picture drawn after
    // the resize.
    click("btnReset");
    const QImage picture = curve->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_EQ(picture.size(), QSize(1000, 200));

    // Left of the middle the blend is darker, so the strips carry more of the colour.
    double left = 0;
    double right = 0;
    for (int x = 10; x < 490; ++x) {
        left += blueness(picture.pixel(x, 50));
        right += blueness(picture.pixel(999 - x, 50));
    }
    EXPECT_GT(left, right * 2);
    EXPECT_GT(blueness(picture.pixel(250, 180)), blueness(picture.pixel(750, 180)));
    // Sample 0 (drop-off 0) is the full colour; sample 100 (drop-off 1) adds none.
    EXPECT_EQ(picture.pixel(3, 20) & 0xffffff, qRgb(111, 154, 211) & 0xffffff);
    EXPECT_EQ(picture.pixel(996, 150) & 0xffffff, 0xffffffu);
    // The curve in (67, 67, 67) from the bottom left to the top right, inside a border.
    int darkest = 0;
    // The curve passes half height in the middle column; on equal red the upper row is kept.
    for (int y = 0; y < 200; ++y)
        if (qRed(picture.pixel(500, y)) < qRed(picture.pixel(500, darkest)))
            darkest = y;
    EXPECT_NEAR(darkest, 100, 2);
    EXPECT_LT(qRed(picture.pixel(500, darkest)), 160);
    // The fill's red runs from 111 to 255, so less than 111 here can only be the border.
    EXPECT_LT(qRed(picture.pixel(0, 100)), 111);
}

TEST_F(DropOffDialogTest, WritesUnderTheLockWhileARenderCopiesTheEdgeBlend) {
    CriticalSectionLock lock;
    open(&lock);
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::atomic<int> offScale{0};
    // The thread uses locals by reference and must be joined before they go; no ASSERT stands
    // between here and join(), since an early return would destroy a running thread and end the
    // program.
    std::thread render([&] {
        while (!stop.load()) {
            std::lock_guard<CriticalSectionLock> held(lock);
            const EdgeBlend copy(blend);
            // A value caught half written would fall off the step scale. Reset and the other
            // buttons write whole steps, so a good copy differs by rounding alone.
            if (std::fabs(brightnessOfStep(brightnessToStep(copy.getBrightness())) - copy.getBrightness()) > 1e-12 ||
                std::fabs(sharpnessOfStep(sharpnessToStep(copy.getSharpness())) - copy.getSharpness()) > 1e-12)
                ++offScale;
            ++copies;
        }
    });
    const char* buttons[] = {"btnIncreaseBrightness", "btnIncreaseSharpness", "btnDecreaseSharpness",
                             "btnDecreaseBrightness", "btnIncreaseSharpness"};
    for (int i = 0; i < 100; ++i)
        click(i % 10 == 9 ? "btnReset" : buttons[i % 5]);
    // Without one finished copy the test could pass having compared nothing.
    while (copies.load() == 0)
        std::this_thread::yield();
    stop = true;
    render.join();
    EXPECT_EQ(offScale.load(), 0);
    EXPECT_EQ(changes(), 100);
}

TEST_F(DropOffDialogTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    blend.setBrightness(std::pow(2.5, 0.3));
    blend.setSharpness(std::pow(2.0, 0.8));
    m_opaque = true;
    open();
    ASSERT_EQ(text("valueBrightness"), "+3");
    ASSERT_EQ(text("valueSharpness"), "-2");
    EXPECT_FALSE(PlyraTest::takeScreenshot(m_dialog.get(), folder, "DropOffDialog",
                                           {"labelCurve", "valueBrightness", "valueSharpness", "btnIncreaseBrightness",
                                            "btnDecreaseSharpness", "btnOk"})
                     .isNull());
}
