#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QFrame>

class QToolButton;

/// A framed box whose content area an arrow button hides and shows. The subclass supplies the
/// header (with the arrow button) and the content area from its form. Expanded at creation;
/// the arrow points up while expanded and down while collapsed. UI thread only.
class HVLQTGUI_EXPORT CollapsiblePanel : public QFrame {
    Q_OBJECT
public:
    explicit CollapsiblePanel(QWidget* parent = nullptr);
    ~CollapsiblePanel() override;

    /// The text shown in the header.
    virtual void setTitle(const QString& title) = 0;

    /// Puts `widget` alone into the content area (taken from its parent). The content area can
    /// take a layout once, so this is called once.
    void setContentWidget(QWidget* widget);
    /// Whether the content area is hidden.
    bool isCollapsed() const;

public Q_SLOTS:
    /// Hides (true) or shows the content area and points the arrow; emits panelCollapsed or
    /// panelExpanded on every call, also when the state stays the same.
    void setCollapsed(bool collapse);

Q_SIGNALS:
    void panelCollapsed();
    void panelExpanded();

protected:
    /// The widget of the subclass's form that holds the content (borrowed).
    void setContentArea(QWidget* widget);
    /// The arrow button of the subclass's form (borrowed).
    void setCollapseButton(QToolButton* button);

protected Q_SLOTS:
    /// Connected by name to the clicks of the form's "collapseButton": toggles the state.
    void on_collapseButton_clicked();

private:
    QWidget* m_contentArea = nullptr;         // borrowed, a child of the subclass's form
    QToolButton* m_collapseButton = nullptr;  // borrowed, likewise
    bool m_collapsed = false;
};
