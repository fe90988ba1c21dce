/*
 * Turns Return and Enter into a click and leaves the other keys to QToolButton.
 */
#include "PlyraMain/dialogs/EnterToolButton.h"

#include <QKeyEvent>

EnterToolButton::EnterToolButton(QWidget* parent) : QToolButton(parent) {}

EnterToolButton::~EnterToolButton() = default;

void EnterToolButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}
