/*
 * Gives table views a compact vertical header and a hint text to show while they have no rows.
 */
#include "PlyraMain/dialogs/TableViewHint.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

namespace PlyraDialogs {

void fitVerticalHeader(QHeaderView* header) {
    // Polishing first makes sure that the style has set the header's font before it is measured
    // below.
    header->ensurePolished();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = 0;
    option.text = QStringLiteral("XXX");
    option.orientation = Qt::Vertical;
    option.fontMetrics = QFontMetrics(header->font());
    const QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
    header->setDefaultSectionSize(size.height() + 2);
}

// Call it from the view's paint event, since Qt lets a painter open on a widget only there.
void paintEmptyTableHint(QAbstractItemView* view, const QString& hint) {
    if (!view->isEnabled() || hint.isEmpty() || !view->model() || view->model()->rowCount() != 0)
        return;
    QWidget* viewport = view->viewport();
    QPainter painter(viewport);
    painter.setPen(viewport->palette().color(QPalette::Disabled, QPalette::Text));
    QRect area = viewport->rect();
    // Only the top edge moves: a viewport 300 high leaves the lower 200 for wrapped text.
    area.setTop(area.top() + area.height() / 3);
    area.adjust(20, 0, -20, 0);
    painter.drawText(area, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap), hint);
}

}  // namespace PlyraDialogs
