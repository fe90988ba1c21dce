/*
 * Checks a collapsible panel through what a user and a connected slot would notice: the signals,
 * the arrow, the hidden content and the position of the header's parts. The table-driven test
 * gives each case a new fixture, lets it act on the panel, and compares the order of the signals
 * and the final state. The other two tests cover the label panel's form and the move of a widget
 * into the content area. Child widgets are found by object name, so those names are part of what
 * the tests rely on.
 */
#include "Qt/HVLQtGui/CollapsibleLabelPanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The connections capture this, so a fixture has to stay where it was built; the test creates it
// in place and does not copy it.
struct PanelFixture {
    CollapsibleLabelPanel panel;
    std::string signals;  // 'c' per panelCollapsed, 'e' per panelExpanded, in order

    PanelFixture() {
        QObject::connect(&panel, &CollapsiblePanel::panelCollapsed, [this] { signals += 'c'; });
        QObject::connect(&panel, &CollapsiblePanel::panelExpanded, [this] { signals += 'e'; });
    }
    QToolButton* arrow() const { return panel.findChild<QToolButton*>("collapseButton"); }
    QWidget* content() const { return panel.findChild<QWidget*>("contentWidget"); }
    void clickArrow() const { QTest::mouseClick(arrow(), Qt::LeftButton); }
};

struct PanelCase {
    const char* name;
    // The action gets the fixture after its panel is on screen; the fields below are what must
    // hold once it returns.
    std::function<void(PanelFixture&)> act;
    std::string signals;
    bool collapsed;
    Qt::ArrowType arrow;
};

}  // namespace

TEST(CollapsiblePanel, EdgeCases) {
    const PanelCase cases[] = {
        {"a new panel is expanded with the arrow up", [](PanelFixture&) {}, "", false, Qt::UpArrow},
        {"a click on the arrow collapses", [](PanelFixture& f) { f.clickArrow(); }, "c", true, Qt::DownArrow},
        {"a second click expands again",
         [](PanelFixture& f) {
             f.clickArrow();
             f.clickArrow();
         },
         "ce", false, Qt::UpArrow},
        {"collapsing a collapsed panel emits panelCollapsed again",
         [](PanelFixture& f) {
             // A signal is emitted for each call and not for each change of state, hence "cc" for
             // two equal calls.
             f.panel.setCollapsed(true);
             f.panel.setCollapsed(true);
         },
         "cc", true, Qt::DownArrow},
        {"expanding an expanded panel emits panelExpanded", [](PanelFixture& f) { f.panel.setCollapsed(false); }, "e",
         false, Qt::UpArrow},
        {"a click after setCollapsed toggles from the state it set",
         [](PanelFixture& f) {
             // The call gives 'c', and the click then has to expand and give 'e'. An arrow with a
             // state of its own would collapse again and give "cc".
             f.panel.setCollapsed(true);
             f.clickArrow();
         },
         "ce", false, Qt::UpArrow},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.panel.show();
        // The mouse clicks are sent to a window that is on screen, so the case waits until it is
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.panel));
        c.act(f);
        EXPECT_EQ(f.signals, c.signals);
        EXPECT_EQ(f.panel.isCollapsed(), c.collapsed);
        // isHidden tells whether the widget itself was hidden, independent of its parents, so it
        // answers for the content area alone.
        EXPECT_EQ(f.content()->isHidden(), c.collapsed);
        EXPECT_EQ(f.arrow()->arrowType(), c.arrow);
        // No header style sheet is supplied: the header keeps the platform's look.
        EXPECT_EQ(f.panel.findChild<QWidget*>("headerWidget")->styleSheet(), "");
    }
}

TEST(CollapsiblePanel, TheLabelPanelsFormAndHeaderSettings) {
    CollapsibleLabelPanel panel;
    EXPECT_EQ(panel.objectName(), "CollapsibleLabelPanel");
    EXPECT_EQ(panel.windowTitle(), "Frame");
    EXPECT_EQ(panel.frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(panel.frameShadow(), QFrame::Raised);
    EXPECT_EQ(panel.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    auto* label = panel.findChild<QLabel*>("headerLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Panel Name");
    EXPECT_EQ(label->font().pointSize(), 12);
    EXPECT_EQ(panel.findChild<QToolButton*>("collapseButton")->text(), "...");
    EXPECT_TRUE(panel.findChild<QToolButton*>("collapseButton")->autoRaise());

    panel.setTitle("Blend Masks");
    EXPECT_EQ(label->text(), "Blend Masks");
    QFont font = label->font();
    font.setPointSize(9);
    panel.setTitleFont(font);
    EXPECT_EQ(label->font().pointSize(), 9);

    // The indent moves the title right by exactly its width.
    panel.resize(300, 100);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Layouts are recalculated later, through the event loop, so both are activated by hand: the
    // panel's first, to give the header its size, then the header's own, to place the label.
    panel.setHeaderSpacing(25);
    panel.layout()->activate();
    panel.findChild<QWidget*>("headerWidget")->layout()->activate();
    // The position is relative to the header widget, so the label starts right where the indent of
    // 25 ends.
    EXPECT_EQ(label->x(), 25);

    auto* line = panel.findChild<QFrame*>("line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    auto* layout = qobject_cast<QBoxLayout*>(panel.layout());
    EXPECT_EQ(layout->indexOf(line), 0);
    // What goes is the line above the header: it is hidden and taken out of the layout but still
    // exists, so the pointer stays valid. The header itself moves up to index 0.
    panel.removeHeaderWidget();
    EXPECT_TRUE(line->isHidden());
    EXPECT_EQ(layout->indexOf(line), -1);
    EXPECT_EQ(layout->indexOf(panel.findChild<QWidget*>("headerWidget")), 0);
}

TEST(CollapsiblePanel, TheContentWidgetMovesIntoTheContentArea) {
    CollapsibleLabelPanel panel;
    QWidget oldParent;
    // The label first belongs to oldParent, which would delete it at the end of the test. After
    // the call it belongs to the content area and is deleted with the panel instead.
    auto* inner = new QLabel("inside", &oldParent);
    panel.setContentWidget(inner);
    QWidget* area = panel.findChild<QWidget*>("contentWidget");
    EXPECT_EQ(inner->parentWidget(), area);
    ASSERT_NE(area->layout(), nullptr);
    EXPECT_EQ(area->layout()->indexOf(inner), 0);
    // With this constraint the area's minimum size follows its content, so the layout cannot
    // squeeze the area below what the inner widget needs.
    EXPECT_EQ(area->layout()->sizeConstraint(), QLayout::SetMinimumSize);
    EXPECT_EQ(area->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    panel.setCollapsed(true);
    EXPECT_TRUE(area->isHidden());
}
