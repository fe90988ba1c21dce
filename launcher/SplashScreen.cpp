/*
 * Builds the start-up splash window around a picture, with two white text lines at its lower
 * right. The free functions work on plain rectangles and points, and createSplashScreen feeds them
 * the live screen geometries and cursor position. It needs a running QGuiApplication, and returns
 * the window without showing it; having no parent, it is the caller's to delete.
 */
#include "SplashScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QSpacerItem>
#include <QSplashScreen>
#include <QVBoxLayout>
#include <limits>

namespace PlyraLauncher {

namespace {

const char* const kWhiteLabel = "QLabel { color : white; }";

// A row that pushes its label to the right edge.
QHBoxLayout* rightAlignedRow(QLabel* label) {
    // The row has no parent here; it gets an owner once the caller adds it to a layout.
    auto* row = new QHBoxLayout;
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(label);
    return row;
}

// The squared distance from `point` to the nearest point of `rect`.
qint64 distanceSquared(const QRect& rect, const QPoint& point) {
    // QRect's right and bottom are inclusive: for 1920 x 1080 at the origin, (1922, 1083) gives 3
    // and 4, so 25. The 64-bit type keeps the squares from overflowing int.
    const qint64 dx = point.x() < rect.left()    ? rect.left() - point.x()
                      : point.x() > rect.right() ? point.x() - rect.right()
                                                 : 0;
    const qint64 dy = point.y() < rect.top()      ? rect.top() - point.y()
                      : point.y() > rect.bottom() ? point.y() - rect.bottom()
                                                  : 0;
    return dx * dx + dy * dy;
}

}  // namespace

// The first screen containing the cursor wins; otherwise the nearest, the earlier one on a tie. An
// empty list gives a null rectangle.
QRect screenUnderCursor(const QList<QRect>& screens, const QPoint& cursor) {
    QRect nearest;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        if (screen.contains(cursor))
            return screen;
        const qint64 distance = distanceSquared(screen, cursor);
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

QPoint centredOn(const QRect& screen, const QRect& own) {
    return screen.center() - own.center();
}

QSplashScreen* createSplashScreen(const QString& picturePath, const QString& engineeringBuild) {
    auto* splash = new QSplashScreen(QPixmap());
    splash->setPixmap(QPixmap(picturePath));
    auto* column = new QVBoxLayout(splash);

    auto* buildLabel = new QLabel(engineeringBuild, splash);
    buildLabel->setObjectName(QStringLiteral("engineeringBuildLabel"));
    // The patent line stays empty: there is no patents page to name.
    auto* patentLabel = new QLabel(QString(), splash);
    patentLabel->setObjectName(QStringLiteral("patentLabel"));
    patentLabel->setOpenExternalLinks(false);
    buildLabel->setStyleSheet(QString::fromLatin1(kWhiteLabel));
    patentLabel->setStyleSheet(QString::fromLatin1(kWhiteLabel));

    // Takes up the spare height, pressing both rows to the bottom.
    column->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    column->addLayout(rightAlignedRow(buildLabel));
    column->addLayout(rightAlignedRow(patentLabel));

    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const QRect screen = screenUnderCursor(screens, QCursor::pos());
    if (!screen.isEmpty())
        splash->move(splash->pos() + centredOn(screen, splash->rect()));
    return splash;
}

}  // namespace PlyraLauncher
