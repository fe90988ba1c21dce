#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QSplashScreen;

namespace PlyraLauncher {

/// The screen of `screens` that holds `cursor`, or the one nearest to it; an empty rectangle
/// when there is no screen.
QRect screenUnderCursor(const QList<QRect>& screens, const QPoint& cursor);

/// Where a widget of rectangle `own` (in its own coordinates) goes so that it is centred on
/// `screen`: the difference of the two centres.
QPoint centredOn(const QRect& screen, const QRect& own);

/// A new splash screen, not shown yet: the picture at `picturePath`, the engineering-build
/// label over the (empty) patent line at its bottom right, in white, centred on the screen under the
/// mouse cursor. The caller shows it, calls `finish` with the main window once that window is
/// shown, and deletes it. UI thread only.
QSplashScreen* createSplashScreen(const QString& picturePath, const QString& engineeringBuild);

}  // namespace PlyraLauncher
