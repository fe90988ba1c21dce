#pragma once

#include "PlyraMain/Export.h"
#include <QStyledItemDelegate>

/// Draws a cell's text as rich text at the cell's left edge, a one-line text lowered towards the
/// middle of the cell, a text with "<br>" from the top. UI thread only.
class PLYRAMAIN_EXPORT HTMLDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HTMLDelegate(QObject* parent = nullptr);
    ~HTMLDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    /// The laid-out text's ideal width and its height, without a width limit.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    /// How far the text is lowered in a cell of `cellHeight`: half of what the cell has over the
    /// decoration, less 2, never negative; 0 for a text with "<br>".
    static int textOffset(const QString& text, int cellHeight, int decorationHeight);
};
