#pragma once

#include "PlyraMain/Export.h"
#include <QWidget>

#include <memory>

class PlyraModel;

namespace Ui {
class NewBlendPanel;
}

/// The panel over the canvas while blending is off: it says so and offers "Enable Blends",
/// which opens the blend mode editor on "Wallpaper (Simple)" and announces the blend change
/// when the editor is accepted. Over a canvas view it follows the view's size. UI thread only;
/// the application model is borrowed.
class PLYRAMAIN_EXPORT NewBlendPanel : public QWidget {
    Q_OBJECT

public:
    explicit NewBlendPanel(QWidget* parent = nullptr);
    ~NewBlendPanel() override;

    /// The model the button acts on; null (the button does nothing) until set.
    void setModel(PlyraModel* model);

public Q_SLOTS:
    void on_btnEnableBlending_clicked();
    /// Fixes the panel's size to its parent's, so that it covers the whole view.
    void adjustToParentSize();

private:
    std::unique_ptr<Ui::NewBlendPanel> m_ui;
    PlyraModel* m_model = nullptr;  // borrowed
};
