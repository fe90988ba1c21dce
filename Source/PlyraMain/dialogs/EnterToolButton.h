#pragma once

#include "PlyraMain/Export.h"
#include <QToolButton>

/// A tool button that a focused keyboard user can click with Return or Enter. Every other key,
/// Ctrl+C and Ctrl+V included, goes to the tool button's own handling: the buttons of this kind
/// remove, send or add projectors, which a copy or paste key must never do. UI thread only.
class PLYRAMAIN_EXPORT EnterToolButton : public QToolButton {
    Q_OBJECT

public:
    explicit EnterToolButton(QWidget* parent = nullptr);
    ~EnterToolButton() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
