/*
 * Keeps the collapsed state and applies it to two widgets borrowed from the subclass's form.
 * Clicks and direct calls meet in setCollapsed, which updates the widgets before it emits a
 * signal.
 */
#include "Qt/HVLQtGui/CollapsiblePanel.h"

#include <QGridLayout>
#include <QToolButton>

CollapsiblePanel::CollapsiblePanel(QWidget* parent) : QFrame(parent) {}

CollapsiblePanel::~CollapsiblePanel() = default;

void CollapsiblePanel::setContentWidget(QWidget* widget) {
    // Without a content area the call has no effect: the widget keeps its parent.
    if (!m_contentArea) {
        return;
    }
    widget->setParent(nullptr);
    auto* layout = new QGridLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the content area's minimum size to that of the widget, so it cannot be squeezed below
    // it.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(widget);
    // The content area takes ownership of the layout and, through it, of the widget.
    m_contentArea->setLayout(layout);
}

bool CollapsiblePanel::isCollapsed() const {
    return m_collapsed;
}

void CollapsiblePanel::setCollapsed(bool collapse) {
    // Recorded first, so that slots answering the signals below already get the new state from
    // isCollapsed().
    m_collapsed = collapse;
    if (m_contentArea) {
        m_contentArea->setVisible(!collapse);
    }
    if (m_collapseButton) {
        m_collapseButton->setArrowType(collapse ? Qt::DownArrow : Qt::UpArrow);
    }
    if (collapse) {
        Q_EMIT panelCollapsed();
    } else {
        Q_EMIT panelExpanded();
    }
}

void CollapsiblePanel::setContentArea(QWidget* widget) {
    m_contentArea = widget;
}

void CollapsiblePanel::setCollapseButton(QToolButton* button) {
    m_collapseButton = button;
}

void CollapsiblePanel::on_collapseButton_clicked() {
    setCollapsed(!m_collapsed);
}
