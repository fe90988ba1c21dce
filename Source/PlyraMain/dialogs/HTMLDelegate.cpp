/*
 * Draws and measures a cell's text as HTML, with a QTextDocument built anew for each call. paint()
 * lets the style draw the cell without its text and then puts the document on top.
 */
#include "PlyraMain/dialogs/HTMLDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

HTMLDelegate::HTMLDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

HTMLDelegate::~HTMLDelegate() = default;

int HTMLDelegate::textOffset(const QString& text, int cellHeight, int decorationHeight) {
    if (text.contains(QLatin1String("<br>")))
        return 0;
    // A cell of 40 with a decoration of 16 gives (40 - 16) / 2 - 2 = 10; a cell of 18 gives 1 - 2
    // = -1, which becomes 0.
    return std::max(0, (cellHeight - decorationHeight) / 2 - 2);
}

void HTMLDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // Kept before the option's text is cleared below; textOffset() needs it as well.
    const QString text = cell.text;
    QTextDocument document;
    document.setDefaultFont(cell.font);
    document.setHtml(text);
    document.setTextWidth(cell.rect.width());

    // The cell's frame and background without its text, which the document draws instead.
    cell.text.clear();
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    painter->save();
    painter->translate(cell.rect.left(),
                       cell.rect.top() + textOffset(text, cell.rect.height(), cell.decorationSize.height()));
    painter->setClipRect(QRect(0, 0, cell.rect.width(), cell.rect.height()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = cell.palette;
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize HTMLDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QTextDocument document;
    document.setDefaultFont(cell.font);
    document.setHtml(cell.text);
    // Rounded up, so that a fraction of a pixel does not cut off the text.
    return QSize(static_cast<int>(std::ceil(document.idealWidth())),
                 static_cast<int>(std::ceil(document.size().height())));
}
