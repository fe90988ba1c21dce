#pragma once

#include "PlyraMain/Export.h"
#include <QColorDialog>

/// A colour dialog whose construction puts the application's twelve preset colours into the
/// process-wide standard colours, so every colour picker made afterwards offers them.
/// UI thread only.
class PLYRAMAIN_EXPORT HVLColorDialog : public QColorDialog {
    Q_OBJECT
public:
    HVLColorDialog(const QColor& initial, QWidget* parent = nullptr);
    ~HVLColorDialog() override;
};
