#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QDialog>
#include <QMessageBox>
#include <memory>

namespace Ui {
class CheckableMessageBox;
}

/// A message with a "Do not show again during this session" check box and one Ok button.
/// Remembering the choice is the caller's business (the check box is named "doNotShow").
class HVLQTGUI_EXPORT CheckableMessageBox : public QDialog {
    Q_OBJECT
public:
    /// With a parent the box takes the parent's window title; the text is rich text.
    CheckableMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                        Qt::WindowFlags flags = Qt::WindowFlags());
    ~CheckableMessageBox() override;

private:
    std::unique_ptr<Ui::CheckableMessageBox> m_ui;
};
