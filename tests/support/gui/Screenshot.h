#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <string>

class QWidget;

namespace PlyraTest {

/// The folder the screenshot entries save into (PLYRA_SCREENSHOT_DIR); empty when the program
/// runs otherwise.
QString screenshotFolder();

/// True when every pixel of `image` has the same colour (also for an empty image).
bool isOneColour(const QImage& image);

/// Processes events until the shown widgets of `window` have kept their places for two rounds
/// of events (fails the test, naming `what`, when they never settle). UI thread only.
bool waitForSettledLayout(QWidget* window, const std::string& what);

/// The texts of `window` that do not fit their widgets, one line each naming the object, its
/// text and the sizes: a visible label whose size hint is larger than it (a wrapped one: whose
/// height for its width, or longest word, is), a visible button whose text as its font measures
/// it, with its icon, does not fit inside its frame, and a section of a visible header smaller
/// than its size hint. Empty when everything fits. UI thread only.
QStringList textMisfits(QWidget* window);

/// Grabs `window` as the screen shows it, once it is exposed and painted, and saves it as
/// <folder>/<name>.png. The test fails unless the picture has more than one colour, each of
/// `widgetNames` is a visible child lying inside it with more than one colour of its own, and
/// every text of the window fits (`textMisfits`). Answers the picture. UI thread only.
QImage takeScreenshot(QWidget* window, const QString& folder, const QString& name, const QStringList& widgetNames);

}  // namespace PlyraTest
