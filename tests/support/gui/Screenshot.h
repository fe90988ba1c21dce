#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace PlyraTest {

/// The folder the screenshot entries save into (PLYRA_SCREENSHOT_DIR); empty when the program
/// runs otherwise.
QString screenshotFolder();

/// True when every pixel of `image` has the same colour (also for an empty image).
bool isOneColour(const QImage& image);

/// Grabs `window` as the screen shows it, once it is exposed and painted, and saves it as
/// <folder>/<name>.png. The test fails unless the picture has more than one colour and each of
/// `widgetNames` is a visible child lying inside it with more than one colour of its own.
/// Answers the picture. UI thread only.
QImage takeScreenshot(QWidget* window, const QString& folder, const QString& name, const QStringList& widgetNames);

}  // namespace PlyraTest
