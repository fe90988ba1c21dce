/*
 * Tests the pop-up that edits the brightness of selected grid points, driving it with simulated
 * mouse, key and focus events. With one point, steps change only the text field until Return or
 * loss of window activation hands the value to the grid; with points of different brightness the
 * field is empty and each step changes the points at once. The undo log shows how many commands
 * reached the document. Held buttons repeat on a virtual clock, so no test waits in real time.
 */
#include "PlyraMain/canvas/GainControlWidget.h"
#include "PlyraMain/canvas/BrightnessGrid.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "BrightnessEditorTestSupport.h"
#include "Screenshot.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using BrightnessEditorTesting::BrightnessEditorWorld;

class GainControlWidgetTest : public BrightnessEditorWorld {
protected:
    /// Selects the points and opens the pop-up on them.
    void open(const std::vector<int>& points) {
        // Points are selected before the pop-up opens because its field starts from the selection.
        // The assertions below leave only this helper when they fail; the test body goes on.
        for (int index : points)
            grid->addSelectedPoint(index);
        grid->showGainControl();
        ASSERT_NE(popUp(), nullptr);
        ASSERT_TRUE(popUp()->isVisible());
    }
    GainControlWidget* popUp() const { return grid->gainControl(); }
    // The children are looked up by object name, so renaming one in the widget makes these return
    // null.
    QLineEdit* field() const { return popUp()->findChild<QLineEdit*>("valueLabel"); }
    QToolButton* increase() const { return popUp()->findChild<QToolButton*>("btnIncreaseIntensity"); }
    QToolButton* decrease() const { return popUp()->findChild<QToolButton*>("btnDecreaseIntensity"); }
    // This sends keys to the pop-up itself; tests that send them to field() exercise the path
    // through the text field.
    void popUpKey(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(popUp(), Qt::Key(key), modifiers); }
    // Characters arrive one key at a time, so the validator judges each of them, which setting the
    // text directly would bypass.
    void type(const QString& text) {
        field()->clear();
        QTest::keyClicks(field(), text);
    }
    int commands() const { return int(undoLog.size()); }

    // The clock must be declared before the scope object that uses it: members are built in this
    // order and destroyed in reverse.
    std::shared_ptr<VirtualTimeSource> clock = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource inVirtualTime{clock};
};

}  // namespace

TEST_F(GainControlWidgetTest, OnePointStepsOnlyTheFieldUntilEnter) {
    use({{200, 200, 0.875f}});
    open({0});
    EXPECT_EQ(field()->text(), QString("87.5"));
    QTest::mousePress(increase(), Qt::LeftButton);
    QTest::mouseRelease(increase(), Qt::LeftButton);
    // One step is 0.1 in the field, which shows percent, and so 0.001 in the point's brightness.
    EXPECT_EQ(field()->text(), QString("87.6"));
    EXPECT_FLOAT_EQ(intensity(0), 0.875f);
    EXPECT_EQ(commands(), 0);
    popUpKey(Qt::Key_Return);
    EXPECT_NEAR(intensity(0), 0.876f, 1e-6);
    EXPECT_EQ(undoLog, std::vector<QString>{"push Change Brightness Intensity"});
    EXPECT_FALSE(popUp()->isVisible());
    EXPECT_EQ(grid->activePoint(), -1);
}

TEST_F(GainControlWidgetTest, HeldButtonStepsFasterOnTheVirtualClock) {
    use({{200, 200, 0.5f}});
    open({0});
    QTest::mousePress(increase(), Qt::LeftButton);
    EXPECT_EQ(field()->text(), QString("50.1"));
    // The waits between steps while the button is held. Each is 0.65 of the one before, cut to a
    // whole number (650 gives 422.5 and so 422), until the wait stays at 5. The press itself makes
    // the first step, so the field already shows 50.1 before any wait.
    const int periods[] = {650, 422, 274, 178, 115, 74, 48, 31, 20, 13, 8, 5, 5, 5};
    double shown = 50.1;
    for (int period : periods) {
        SCOPED_TRACE(period);
        // Stopping one unit short and then adding it pins the step to the exact moment: a timer
        // that fires early or late fails one of the two checks.
        clock->advance(period - 1);
        EXPECT_EQ(field()->text(), QString::number(shown, 'f', 1));
        clock->advance(1);
        shown += 0.1;
        EXPECT_EQ(field()->text(), QString::number(shown, 'f', 1));
    }
    QTest::mouseRelease(increase(), Qt::LeftButton);
    const QString last = field()->text();
    // A repeat timer still running after the release would step many times in this span.
    clock->advance(1000);
    EXPECT_EQ(field()->text(), last);
    EXPECT_EQ(commands(), 0);
}

TEST_F(GainControlWidgetTest, HeldStepsStopAtTheBounds) {
    struct Case {
        float start;
        bool up;
        const char* end;
    };
    // Both starts lie one step from a limit, so the press reaches 125.0 or 0.0 and the held
    // repeats must leave it there.
    for (const Case& c : {Case{1.249f, true, "125.0"}, Case{0.001f, false, "0.0"}}) {
        SCOPED_TRACE(c.end);
        use({{200, 200, c.start}});
        open({0});
        QToolButton* button = c.up ? increase() : decrease();
        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_EQ(field()->text(), QString(c.end));
        clock->advance(3000);
        EXPECT_EQ(field()->text(), QString(c.end));
        QTest::mouseRelease(button, Qt::LeftButton);
        popUpKey(Qt::Key_Return);
        EXPECT_FLOAT_EQ(intensity(0), c.up ? 1.25f : 0.0f);
    }
}

TEST_F(GainControlWidgetTest, EscapeAfterStepsKeepsThePoint) {
    use({{200, 200, 0.875f}});
    open({0});
    // Control with the bracket steps by 0.1 and Alt by 1.0, so 87.5 becomes 87.6 and then 88.6.
    // Escape drops both, as nothing had reached the point.
    popUpKey(Qt::Key_BracketRight, Qt::ControlModifier);
    popUpKey(Qt::Key_BracketRight, Qt::AltModifier);
    EXPECT_EQ(field()->text(), QString("88.6"));
    popUpKey(Qt::Key_Escape);
    EXPECT_FALSE(popUp()->isVisible());
    EXPECT_FLOAT_EQ(intensity(0), 0.875f);
    EXPECT_EQ(commands(), 0);
}

// Steps are relative, so the two points keep their distance of 0.2. The press, the repeat after
// 650 and the decrease each make one command, three in all.
TEST_F(GainControlWidgetTest, MixedSelectionHandsEveryStepOver) {
    use({{200, 200, 0.5f}, {400, 200, 0.7f}});
    open({0, 1});
    EXPECT_TRUE(field()->text().isEmpty());
    QTest::mousePress(increase(), Qt::LeftButton);
    EXPECT_NEAR(intensity(0), 0.501f, 1e-6);
    EXPECT_NEAR(intensity(1), 0.701f, 1e-6);
    clock->advance(650);
    EXPECT_NEAR(intensity(0), 0.502f, 1e-6);
    QTest::mouseRelease(increase(), Qt::LeftButton);
    QTest::mousePress(decrease(), Qt::LeftButton);
    QTest::mouseRelease(decrease(), Qt::LeftButton);
    EXPECT_NEAR(intensity(0), 0.501f, 1e-6);
    EXPECT_NEAR(intensity(1), 0.701f, 1e-6);
    EXPECT_EQ(commands(), 3);

    popUpKey(Qt::Key_Return);  // the field is empty
    EXPECT_TRUE(popUp()->isVisible());
    EXPECT_EQ(commands(), 3);
    // A typed value is absolute: both points become 0.5, and the change counts as one command for
    // the pair.
    type("50");
    popUpKey(Qt::Key_Return);
    EXPECT_FLOAT_EQ(intensity(0), 0.5f);
    EXPECT_FLOAT_EQ(intensity(1), 0.5f);
    EXPECT_EQ(commands(), 4);
}

TEST_F(GainControlWidgetTest, TypedValuesAreValidatedPercent) {
    struct Case {
        const char* typed;
        const char* kept;
        float result;
    };
    // The validator refuses the last digit of 130.
    const Case cases[] = {
        {"12", "12", 0.12f}, {"130", "13", 0.13f}, {"125.0", "125.0", 1.25f}, {"99.25", "99.25", 0.9925f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The check for exactly one command in every pass relies on this call starting with an
        // empty undo log.
        use({{200, 200, 0.875f}});
        open({0});
        type(c.typed);
        EXPECT_EQ(field()->text(), QString(c.kept));
        QTest::keyClick(field(), Qt::Key_Return);
        EXPECT_NEAR(intensity(0), c.result, 1e-6);
        EXPECT_EQ(commands(), 1);
    }
}

TEST_F(GainControlWidgetTest, AltBracketInTheFieldIsForOnePointOnly) {
    use({{200, 200, 0.5f}, {400, 200, 0.7f}});
    open({0});
    QTest::keyClick(field(), Qt::Key_BracketRight, Qt::AltModifier);
    // Starting from 50.0, Alt adds 1.0 and Control then takes 0.1 away, giving 50.9.
    EXPECT_EQ(field()->text(), QString("51.0"));
    QTest::keyClick(field(), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(field()->text(), QString("50.9"));

    // A second point with another brightness is added while the pop-up is open, and showing it
    // again makes it take in the mixed selection.
    grid->addSelectedPoint(1);
    grid->showGainControl();
    bool passedOn = false;
    struct Watch : QObject {
        bool* seen;
        explicit Watch(bool* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_BracketRight)
                *seen = true;
            // Returning false lets the event continue, so the watcher only records and does not
            // change what the field receives.
            return false;
        }
    } watch(&passedOn);
    // A second filter installed later runs first: this one sees what the pop-up lets through.
    field()->installEventFilter(&watch);
    // The pop-up already filters the field. Removing and installing it again puts it ahead of the
    // watcher, so a key that it consumes would not be recorded.
    field()->removeEventFilter(popUp());
    field()->installEventFilter(popUp());
    QTest::keyClick(field(), Qt::Key_BracketRight, Qt::AltModifier);
    EXPECT_TRUE(passedOn);
    EXPECT_FLOAT_EQ(intensity(0), 0.5f);
    EXPECT_EQ(commands(), 0);
    field()->removeEventFilter(&watch);
}

TEST_F(GainControlWidgetTest, LosingActivationHandsTheFieldOver) {
    use({{200, 200, 0.875f}, {400, 200, 0.7f}});
    open({0});
    type("40");
    // Moving the focus by Tab hands nothing over. Only the reason for a deactivated window does,
    // and then the pop-up closes as it does after Return.
    QFocusEvent other(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field(), &other);
    EXPECT_TRUE(popUp()->isVisible());
    EXPECT_EQ(commands(), 0);
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(field(), &away);
    EXPECT_FLOAT_EQ(intensity(0), 0.4f);
    EXPECT_EQ(commands(), 1);
    EXPECT_FALSE(popUp()->isVisible());
    EXPECT_EQ(grid->activePoint(), -1);

    // Mixed, with the field still empty: nothing handed over, the pop-up stays.
    grid->addSelectedPoint(1);
    grid->showGainControl();
    QFocusEvent again(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(field(), &again);
    EXPECT_TRUE(popUp()->isVisible());
    EXPECT_EQ(commands(), 1);
}

TEST_F(GainControlWidgetTest, OpensAtTheActivePointOnScreen) {
    use({{200, 150, 0.875f}, {300, 250, 0.7f}});
    open({0, 1});  // the last selected point becomes the active one
    EXPECT_EQ(grid->activePoint(), 1);
    const QPoint global = view->viewport()->mapToGlobal(view->mapFromScene(grid->mapToScene(QPointF(300, 250))));
    const QRect screen = popUp()->screen()->geometry();
    // The pop-up opens at the point but is pushed back to fit the screen. QRect::right() is left +
    // width - 1, hence the added 1: on a screen 1920 wide starting at 0, a pop-up 100 wide starts
    // at 1820 at most.
    const QPoint expected(std::min(global.x(), screen.right() + 1 - popUp()->width()),
                          std::min(global.y(), screen.bottom() + 1 - popUp()->height()));
    EXPECT_EQ(popUp()->pos(), expected);
}

TEST_F(GainControlWidgetTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    // This local widget hides the fixture's popUp() accessor and is built without a grid, so the
    // picture depends only on the value 0.875.
    GainControlWidget popUp(0.875, nullptr);
    // The virtual display grabs no tool-tip window: the picture shows a plain frameless one.
    popUp.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    popUp.show();
    EXPECT_FALSE(PlyraTest::takeScreenshot(&popUp, folder, "GainControlWidget",
                                           {"btnIncreaseIntensity", "valueLabel", "btnDecreaseIntensity"})
                     .isNull());
}
