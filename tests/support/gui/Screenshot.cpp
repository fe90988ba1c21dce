#include "Screenshot.h"

#include "WaitUntil.h"
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace PlyraTest {

QString screenshotFolder() {
    return qEnvironmentVariable("PLYRA_SCREENSHOT_DIR");
}

bool isOneColour(const QImage& image) {
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

QImage takeScreenshot(QWidget* window, const QString& folder, const QString& name, const QStringList& widgetNames) {
    if (!QTest::qWaitForWindowExposed(window)) {
        ADD_FAILURE() << name.toStdString() << " was never exposed";
        return QImage();
    }
    QImage picture;
    const bool painted = waitUntil(
        [&] {
            QScreen* screen = window->windowHandle() ? window->windowHandle()->screen() : nullptr;
            if (!screen)
                return false;
            picture = screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
            return !isOneColour(picture);
        },
        name.toStdString() + " painted on the screen");
    if (!painted)
        return picture;
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();

    const QRect frame = picture.rect();
    const qreal ratio = window->devicePixelRatioF();
    for (const QString& widgetName : widgetNames) {
        SCOPED_TRACE(widgetName.toStdString());
        auto* widget = window->findChild<QWidget*>(widgetName);
        if (!widget) {
            ADD_FAILURE() << "no widget " << widgetName.toStdString();
            continue;
        }
        EXPECT_TRUE(widget->isVisible());
        const QRect logical(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const QRect place(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)),
                          QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
        EXPECT_FALSE(place.isEmpty());
        EXPECT_TRUE(frame.contains(place)) << "the widget lies outside the picture";
        EXPECT_FALSE(isOneColour(picture.copy(place & frame))) << "nothing of the widget shows";
    }
    return picture;
}

}  // namespace PlyraTest
