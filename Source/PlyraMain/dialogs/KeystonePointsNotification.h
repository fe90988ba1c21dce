#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <memory>

namespace Ui {
class KeystonePointsNotification;
}

/// Warns, before keystone mode is switched on, that a projector's warp grid has fewer than 25
/// points. The modal run answers 1 for Continue and 0 for Cancel, Escape or closing the window.
/// UI thread only.
class PLYRAMAIN_EXPORT KeystonePointsNotification : public HVLApplicationDialog {
    Q_OBJECT

public:
    explicit KeystonePointsNotification(QWidget* parent = nullptr);
    ~KeystonePointsNotification() override;

private:
    std::unique_ptr<Ui::KeystonePointsNotification> m_ui;
};
