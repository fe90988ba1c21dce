#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <memory>

namespace Ui {
class SaveGeometryBeforeContinuingDialog;
}

/// Asks, before an operation that would lose warps and blends shown on the projectors but not
/// stored in their memory, whether to save them (1), discard them (2) or cancel (0). Closing
/// the window or Escape answers 0. UI thread only.
class PLYRAMAIN_EXPORT SaveGeometryBeforeContinuingDialog : public HVLApplicationDialog {
    Q_OBJECT

public:
    enum Answer { Cancel = 0, Save = 1, Discard = 2 };

    SaveGeometryBeforeContinuingDialog();
    ~SaveGeometryBeforeContinuingDialog() override;

    /// The button pressed; Cancel until one is.
    int answer() const { return m_answer; }

    /// Runs the question modally and answers it.
    static int ask();

private Q_SLOTS:
    void on_discardButton_clicked();
    void on_saveButton_clicked();
    void on_cancelButton_clicked();

private:
    std::unique_ptr<Ui::SaveGeometryBeforeContinuingDialog> m_ui;
    int m_answer = Cancel;
};
