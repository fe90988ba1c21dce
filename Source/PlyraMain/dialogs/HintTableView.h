#pragma once

#include "PlyraMain/Export.h"
#include <QString>
#include <QTableView>

/// A plain table view with the numeric tables' compact vertical header (following font and
/// style changes) and their hint drawn while the model has no row. UI thread only.
class PLYRAMAIN_EXPORT HintTableView : public QTableView {
    Q_OBJECT

public:
    explicit HintTableView(QWidget* parent = nullptr);
    ~HintTableView() override;

    /// The text shown while the model has no row; empty (nothing shown) at first.
    void setHintText(const QString& hint);
    QString hintText() const { return m_hint; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_hint;
};
