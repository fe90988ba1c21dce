/*
 * Moves a widget to a screen point and shows it, settling its layout first so that its real size
 * can decide how far it must shift.
 */
#include "Qt/HVLQtGui/WidgetPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

void showWidgetAtPoint(QWidget* widget, QPoint point) {
    if (!widget)
        return;
    if (QLayout* layout = widget->layout()) {
        layout->invalidate();
        layout->activate();
        // A window that was never sized gets its size when shown; take it now.
        if (widget->isWindow() && !widget->testAttribute(Qt::WA_Resized))
            widget->adjustSize();
        const int width = widget->width();
        const int height = widget->height();
        QScreen* screen = QGuiApplication::screenAt(point);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->geometry();
            // With a screen spanning x 0 to 1919, a 300 wide widget at 1800 has 119 left, so it
            // moves to 1619.
            if (area.right() - point.x() < width)
                point.setX(area.right() - width);
            if (area.bottom() - point.y() < height)
                point.setY(area.bottom() - height);
        }
    }
    widget->move(point);
    widget->show();
}
