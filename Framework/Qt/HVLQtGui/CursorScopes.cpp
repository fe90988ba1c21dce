/*
 * Pushes and pops levels of Qt's override cursor stack; the scopes balance themselves, while
 * restoreNormalCursor pops a level pushed elsewhere.
 */
#include "Qt/HVLQtGui/CursorScopes.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

NormalCursorScope::NormalCursorScope() {
    QGuiApplication::restoreOverrideCursor();
}

NormalCursorScope::~NormalCursorScope() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void restoreNormalCursor() {
    QGuiApplication::restoreOverrideCursor();
}
