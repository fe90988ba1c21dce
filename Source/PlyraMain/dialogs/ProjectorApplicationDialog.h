#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "PlyraControl/blend/BlendMode.h"

#include <memory>

namespace Ui {
class ProjectorApplicationDialog;
}

/// Asks what to do with blend data made in another blend mode than the document's: apply it and
/// switch to the data's mode, apply it and stay, or cancel. Data of the simple wallpaper mode
/// cannot be used in the advanced one, so that case offers only the switch. The dialog only
/// asks: accepted means apply (after switching when getSwitchMode), rejected means nothing.
/// UI thread only.
class PLYRAMAIN_EXPORT ProjectorApplicationDialog : public HVLApplicationDialog {
    Q_OBJECT

public:
    ProjectorApplicationDialog(BlendMode dataMode, BlendMode currentMode, QWidget* parent = nullptr);
    ~ProjectorApplicationDialog() override;

    /// Whether the user chose to switch to the data's mode; false until then.
    bool getSwitchMode() const { return m_switchMode; }

private Q_SLOTS:
    void on_btnCancel_clicked();
    void on_cmdLnkBtnApplyAndSwitch_clicked();
    void on_cmdLnkBtnApplyNoSwitch_clicked();

private:
    std::unique_ptr<Ui::ProjectorApplicationDialog> m_ui;
    bool m_switchMode = false;
};
