#pragma once

#include "Qt/HVLQtGui/CollapsiblePanel.h"
#include "Qt/HVLQtGui/Export.h"
#include <QFont>
#include <memory>

namespace Ui {
class CollapsibleLabelPanel;
}

/// A collapsible panel whose header is a text label beside the arrow button, under a
/// separator line. UI thread only.
class HVLQTGUI_EXPORT CollapsibleLabelPanel : public CollapsiblePanel {
    Q_OBJECT
public:
    explicit CollapsibleLabelPanel(QWidget* parent = nullptr);
    ~CollapsibleLabelPanel() override;

    /// The text of the header label.
    void setTitle(const QString& title) override;
    /// Indents the title by `width` pixels.
    void setHeaderSpacing(int width);
    /// Hides the separator line above the header and takes it out of the layout.
    void removeHeaderWidget();
    /// The font of the header label.
    void setTitleFont(const QFont& font);

private:
    std::unique_ptr<Ui::CollapsibleLabelPanel> m_ui;
};
