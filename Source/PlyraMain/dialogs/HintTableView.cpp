/*
 * Refits the vertical header when font or style changes and paints the hint over the table.
 */
#include "PlyraMain/dialogs/HintTableView.h"

#include "PlyraMain/dialogs/TableViewHint.h"
#include <QEvent>
#include <QHeaderView>

HintTableView::HintTableView(QWidget* parent) : QTableView(parent) {
    PlyraDialogs::fitVerticalHeader(verticalHeader());
}

HintTableView::~HintTableView() = default;

void HintTableView::setHintText(const QString& hint) {
    m_hint = hint;
    // An item view paints on its viewport, so that is what must be repainted.
    viewport()->update();
}

bool HintTableView::event(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        PlyraDialogs::fitVerticalHeader(verticalHeader());
    return QTableView::event(event);
}

void HintTableView::paintEvent(QPaintEvent* event) {
    // The table goes first, or it would paint over the hint.
    QTableView::paintEvent(event);
    PlyraDialogs::paintEmptyTableHint(this, m_hint);
}
