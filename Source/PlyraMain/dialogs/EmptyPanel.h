#pragma once

#include "PlyraMain/Export.h"
#include <QWidget>

#include <memory>

namespace Ui {
class EmptyPanel;
}

/// The page shown while the open document has no projector: one large "ADD" button that asks
/// the main window to add projectors. UI thread only.
class PLYRAMAIN_EXPORT EmptyPanel : public QWidget {
    Q_OBJECT

public:
    /// Made without a parent: the main window puts it into `pageStack` itself.
    explicit EmptyPanel(QWidget* pageStack);
    ~EmptyPanel() override;

Q_SIGNALS:
    /// The user asks to add projectors.
    void addProjector();

private Q_SLOTS:
    void on_btnProjectorAdd_clicked();

private:
    std::unique_ptr<Ui::EmptyPanel> m_ui;
};
