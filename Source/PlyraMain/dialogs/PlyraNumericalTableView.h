#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/NumericalTableView.h"
#include <QString>

class QWidget;

/// The numeric tables of the blend dialogs: a NumericalTableView (copy, paste, row swaps) with
/// monospace cells whose spin-box editors follow the model's editor roles, alternating rows, a
/// compact vertical header that follows font and style changes, and a hint drawn while the
/// model has no row. UI thread only.
class PLYRAMAIN_EXPORT PlyraNumericalTableView : public NumericalTableView {
    Q_OBJECT

public:
    explicit PlyraNumericalTableView(QWidget* parent = nullptr);
    ~PlyraNumericalTableView() override;

    /// The text shown while the model has no row; empty (nothing shown) at first.
    void setHintText(const QString& hint);
    QString hintText() const { return m_hint; }

    /// A row of auto-raised tool buttons for the view's copy and paste slots, a child of the
    /// view for the caller's layout: "Copy (Ctrl+C)" when `copy`, then "Paste (Ctrl+V)" when
    /// `paste` (object names "copyButton" and "pasteButton").
    static QWidget* createCopyPasteButtons(PlyraNumericalTableView* view, bool copy, bool paste);

protected:
    /// Fits the vertical header again after a style or font change.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_hint;
};
