/*
 * Drives the BrightnessSlider pop-up with synthetic mouse, key and activation events and checks
 * the value it holds, the text and slider it shows, and what it tells its owner. open() builds the
 * pop-up around a StubOwner and hands it back to the stub, which reads the brightness at the
 * moment a change is announced. show() has to follow open() where a test depends on focus,
 * activation or laid-out geometry. Intensities go in and out as fractions of 1, while most
 * comparisons are in thousandths, the unit of the slider and of setBrightness().
 */
#include "PlyraMain/canvas/BrightnessSlider.h"
#include "BrightnessOwnerStub.h"
#include "DialogTestSupport.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using BrightnessTest::StubOwner;

class BrightnessSliderTest : public DialogTest::DialogWorld {
protected:
    // May be called once per table row: the new pop-up is built first, then the assignment
    // destroys the old one, and the stub is pointed at the new one. The counters of the owner
    // carry over, so a test that counts per row sets them to zero itself.
    void open(double intensity) {
        m_popUp = std::make_unique<BrightnessSlider>(intensity, &owner);
        owner.slider = m_popUp.get();
    }
    // A failed wait ends this helper only, because ASSERT_TRUE returns from the function it stands
    // in; the calling test goes on.
    void show() {
        m_popUp->show();
        QApplication::setActiveWindow(m_popUp.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_popUp.get()));
    }
    QSlider* slider() { return child<QSlider>(m_popUp.get(), "sliderBrightness"); }
    QLineEdit* text() { return child<QLineEdit>(m_popUp.get(), "textBrightness"); }
    double value() const { return m_popUp->getBrightness() * 1000.0; }
    // The slider's handle as the style draws it.
    QRect handle() {
        // The option is filled by hand because QSlider keeps initStyleOption() protected.
        // upsideDown is what a vertical slider with its minimum at the bottom uses; without it the
        // rectangle would come out mirrored.
        QStyleOptionSlider option;
        option.initFrom(slider());
        option.orientation = Qt::Vertical;
        option.minimum = slider()->minimum();
        option.maximum = slider()->maximum();
        option.sliderPosition = slider()->sliderPosition();
        option.sliderValue = slider()->value();
        option.upsideDown = true;
        return slider()->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider());
    }
    void dragSlider(QPoint from, QPoint to) {
        QTest::mousePress(slider(), Qt::LeftButton, {}, from);
        // The event names no button as its cause and the left one as held, which is how a move
        // during a drag looks.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider(), &move);
        QTest::mouseRelease(slider(), Qt::LeftButton, {}, to);
    }
    void type(const QString& typed) {
        // Selecting everything first makes the keys replace the old text. The comparison at the
        // end notices a key that the field refused, so later checks do concern the text intended.
        text()->selectAll();
        QTest::keyClicks(text(), typed);
        ASSERT_EQ(text()->text(), typed);
    }

    // Declared before the pop-up, so that it is destroyed after the pop-up that was given its
    // address.
    StubOwner owner;
    std::unique_ptr<BrightnessSlider> m_popUp;
};

}  // namespace

// Opening keeps an intensity below the limit: 0.05 stays 5.0 in the text and 0.05 in
// getBrightness(), while the slider, which cannot go below its minimum, stands at 99 instead of
// 50.
TEST_F(BrightnessSliderTest, OpensOnTheGivenIntensityWithoutClampingIt) {
    struct Case {
        double intensity;
        const char* text;
        int slider;
    };
    const Case cases[] = {{0.05, "5.0", 99}, {1.0, "100.0", 1000}, {0.537, "53.7", 537}, {0.1, "10.0", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        open(c.intensity);
        EXPECT_EQ(text()->text(), QString(c.text));
        EXPECT_EQ(slider()->value(), c.slider);
        EXPECT_DOUBLE_EQ(m_popUp->getBrightness(), c.intensity);
        EXPECT_EQ(owner.changes, 0);
    }
    EXPECT_EQ(m_popUp->windowType(), Qt::ToolTip);
    EXPECT_EQ(m_popUp->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(m_popUp->windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(child<QLabel>(m_popUp.get(), "label_3")->text(), QStringLiteral("Global Intensity"));
    // The slider reaches one step below 100, the lowest value setBrightness() gives, so its bottom
    // position 99 stands for 100.
    EXPECT_EQ(slider()->minimum(), 99);
    EXPECT_EQ(slider()->maximum(), 1000);
    EXPECT_EQ(slider()->pageStep(), 10);
    for (const char* name : {"incrementGlobalIntensityBtn", "decrementGlobalIntensityBtn"}) {
        SCOPED_TRACE(name);
        QToolButton* button = child<QToolButton>(m_popUp.get(), name);
        EXPECT_TRUE(button->autoRepeat());
        EXPECT_EQ(button->autoRepeatDelay(), 500);
        EXPECT_EQ(button->autoRepeatInterval(), 40);
        EXPECT_FALSE(button->icon().isNull());
    }
}

// setBrightness() works in thousandths, returns the value held before the call and leaves the
// owner untold.
TEST_F(BrightnessSliderTest, SetBrightnessClampsToTenToHundredPercent) {
    open(0.5);
    struct Step {
        double set;
        bool moveSlider;
        double previous, value;
        const char* text;
        int slider;
    };
    // The rows run in order on one pop-up, so each previous value is what the row before left.
    // Setting 537.4 a second time leaves the slider at 100 even with moveSlider, as the value does
    // not change. 999.6 puts the slider on 999, and 999 comes back as the value, shown as 99.9.
    const Step steps[] = {
        {1200, true, 500, 1000, "100.0", 1000},  {50, true, 1000, 100, "10.0", 100},
        {537.4, false, 100, 537.4, "53.7", 100}, {537.4, true, 537.4, 537.4, "53.7", 100},
        {99, true, 537.4, 100, "10.0", 100},     {999.6, true, 100, 999, "99.9", 999},
    };
    // Moving the slider takes its whole thousandths back as the value.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        EXPECT_DOUBLE_EQ(m_popUp->setBrightness(s.set, s.moveSlider), s.previous);
        EXPECT_NEAR(value(), s.value, 1e-9);
        EXPECT_EQ(text()->text(), QString(s.text));
        EXPECT_EQ(slider()->value(), s.slider);
    }
    EXPECT_EQ(owner.changes, 0);
}

TEST_F(BrightnessSliderTest, SliderDraggedToItsMinimumGivesTenPercent) {
    open(0.6);
    show();
    const QRect knob = handle();
    // The drag ends 40 pixels below the slider, so the handle is pushed against its minimum
    // whatever the style's geometry.
    dragSlider(knob.center(), QPoint(knob.center().x(), slider()->height() + 40));
    EXPECT_EQ(slider()->value(), 99);
    EXPECT_DOUBLE_EQ(value(), 100);
    EXPECT_EQ(text()->text(), QStringLiteral("10.0"));
    EXPECT_FALSE(slider()->isSliderDown());
    // The change is announced with the release.
    EXPECT_EQ(owner.changes, 1);
    // The stub reads the brightness inside its slot, so 0.1 shows that the value was already
    // raised from 99 to 100 when the owner was told.
    EXPECT_DOUBLE_EQ(owner.lastSeen, 0.1);
}

TEST_F(BrightnessSliderTest, ClickOnTheGrooveSetsTheHeightClicked) {
    open(1.0);
    show();
    const int height = slider()->height();
    // The handle's centre travels from half to height - half, and the 901 steps between 99 and
    // 1000 spread over that way. With a height of 200 and a handle of 19, half is 10 and a pixel
    // is worth 901 / 180, about 5.006; a click at 100 then gives 1000 - 90 * 5.006, about 549.5.
    const double half = handle().width() * 0.5 + 0.5;
    const double perPixel = 901.0 / (height - 2 * half);
    struct Case {
        const char* name;
        int y;
        double expected;
    };
    const Case cases[] = {
        {"bottom", height - 1, 100},
        {"middle", height / 2, 1000 - (height / 2 - half) * perPixel},
        {"a quarter up", height * 3 / 4, 1000 - (height * 3 / 4 - half) * perPixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_popUp->setBrightness(1000, true);
        // A press on the handle would grab it instead of setting the height clicked. The value was
        // put back to 1000, which moves the handle to the top, so the points have to lie below it.
        ASSERT_GT(c.y, handle().bottom());
        owner.changes = 0;
        const QPoint at(handle().center().x(), c.y);
        QTest::mousePress(slider(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(slider(), Qt::LeftButton, {}, at);
        EXPECT_NEAR(value(), std::max(c.expected, 100.0), 1.0);
        EXPECT_FALSE(slider()->isSliderDown());
        EXPECT_EQ(owner.changes, 1);
    }
}

TEST_F(BrightnessSliderTest, CtrlArrowOnThePopUpStepsFasterWhileHeld) {
    // The virtual clock is in force before the pop-up is built, so the repeat steps can be checked
    // to the millisecond without waiting.
    const auto clock = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource inVirtualTime(clock);
    open(0.5);
    show();

    QTest::keyPress(m_popUp.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(value(), 501);
    // Each row: milliseconds from the press, the value then.
    const std::pair<int, double> timeline[] = {{499, 501}, {500, 502}, {749, 502}, {750, 503},  {875, 504},
                                               {936, 504}, {937, 505}, {999, 506}, {1061, 507}, {1123, 508}};
    // The wait halves from step to step until it stays at 62 ms: the repeats come at 500, 750,
    // 875, 937, 999, 1061 and 1123. The rows at 499, 749 and 936 show that a step does not come a
    // millisecond early.
    for (const auto& [at, expected] : timeline) {
        SCOPED_TRACE(at);
        clock->advance(at - clock->nowMs());
        EXPECT_DOUBLE_EQ(value(), expected);
    }
    // Steps made while the key is held are not announced; the owner hears of the change with the
    // release.
    EXPECT_EQ(owner.changes, 0);
    QTest::keyRelease(m_popUp.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_GE(owner.changes, 1);
    clock->advance(2000);
    EXPECT_DOUBLE_EQ(value(), 508);
    EXPECT_EQ(clock->activeTimerCount(), 0);

    // Down the same way; an arrow without Ctrl is left to others.
    QTest::keyPress(m_popUp.get(), Qt::Key_Down, Qt::ControlModifier);
    // Two steps fall within these 500 ms, one at the press and the first repeat: 508 - 2 = 506.
    clock->advance(500);
    EXPECT_DOUBLE_EQ(value(), 506);
    QTest::keyRelease(m_popUp.get(), Qt::Key_Down, Qt::ControlModifier);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(m_popUp.get(), &plain);
    EXPECT_FALSE(plain.isAccepted());
    EXPECT_DOUBLE_EQ(value(), 506);

    // In the text field Ctrl+Up steps once.
    QTest::keyPress(text(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(value(), 507);
    EXPECT_EQ(clock->activeTimerCount(), 0);
}

TEST_F(BrightnessSliderTest, ButtonsStepByOneThousandth) {
    open(0.5);
    show();
    QTest::mouseClick(child<QToolButton>(m_popUp.get(), "incrementGlobalIntensityBtn"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(value(), 501);
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(slider()->value(), 501);
    QTest::mouseClick(child<QToolButton>(m_popUp.get(), "decrementGlobalIntensityBtn"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(m_popUp.get(), "decrementGlobalIntensityBtn"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(value(), 499);
    EXPECT_EQ(owner.changes, 3);
}

TEST_F(BrightnessSliderTest, ReturnTakesAnAcceptableTextAndCloses) {
    struct Case {
        const char* typed;
        bool accepted;
        double value;
    };
    // A number below 10 is not acceptable, so Return then leaves the value at 500, tells the owner
    // nothing and keeps the pop-up open. A text with nothing after the point, as in the first row,
    // is taken.
    const Case cases[] = {{"100.", true, 1000}, {"100.0", true, 1000}, {"55.5", true, 555},
                          {"10", true, 100},    {"9", false, 500},     {"5", false, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        open(0.5);
        show();
        EXPECT_TRUE(text()->hasFocus());
        type(c.typed);
        // Set to zero after the typing, so that the count covers what Return causes and nothing
        // before it.
        owner.changes = 0;
        QTest::keyPress(text(), Qt::Key_Return);
        EXPECT_NEAR(value(), c.value, 1e-9);
        EXPECT_EQ(owner.changes, c.accepted ? 1 : 0);
        EXPECT_EQ(owner.closings, c.accepted ? 1 : 0);
        EXPECT_EQ(m_popUp->isVisible(), !c.accepted);
        owner.closings = 0;
    }
}

TEST_F(BrightnessSliderTest, LosingActivationTakesTheTextClampedAndCloses) {
    open(0.5);
    show();
    // Return would refuse this text. Losing the activation takes it and raises it to the lower
    // limit, so 5 becomes 10.0 and the pop-up closes.
    type("5");
    owner.changes = 0;
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    EXPECT_DOUBLE_EQ(value(), 100);
    EXPECT_EQ(text()->text(), QStringLiteral("10.0"));
    EXPECT_EQ(owner.changes, 1);
    EXPECT_EQ(owner.closings, 1);
    EXPECT_FALSE(m_popUp->isVisible());
}

TEST_F(BrightnessSliderTest, Screenshot) {
    const QString folder = PlyraTest::screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "the screenshot entry sets the folder";
    open(0.725);
    // The virtual display grabs no tool-tip window: the picture shows a plain frameless one.
    m_popUp->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Changing the window flags hides a widget, so show() has to come after it.
    m_popUp->show();
    EXPECT_FALSE(PlyraTest::takeScreenshot(m_popUp.get(), folder, "BrightnessSlider",
                                           {"label_3", "sliderBrightness", "textBrightness",
                                            "incrementGlobalIntensityBtn", "decrementGlobalIntensityBtn"})
                     .isNull());
}
