#include "Qt/HVLQtGui/IconHelpers.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace {

const QLatin1String kImageStart("; background-image: url(");
const QLatin1String kImageEnd("); background-repeat: repeat-; background-position:");

int keyHue() {
    static const int hue = QColor(QStringLiteral("#00FF00")).hue();
    return hue;
}

// Palette images are widened first: their pixels hold palette indexes, not colours.
QImage loadForScan(const QString& imagePath) {
    QImage image(imagePath);
    if (image.colorCount() > 0) {
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    return image;
}

// Sets every key-colour pixel to what `replace` makes of it.
template <class Replace>
void replaceKeyColour(QImage& image, Replace replace) {
    const int hue = keyHue();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (QColor::fromRgba(pixel).hue() == hue) {
                image.setPixel(x, y, replace(pixel));
            }
        }
    }
}

}  // namespace

QIcon recolorIcon(const QString& imagePath, const QColor& colour) {
    QImage image = loadForScan(imagePath);
    // Each pixel keeps its own alpha, so the shape and the soft edges of the file stay and only
    // the colour changes. (QImage::setAlphaChannel would multiply the kept alpha into the
    // alpha already there.)
    const QRgb rgb = colour.rgb();
    replaceKeyColour(image, [rgb](QRgb pixel) { return (rgb & RGB_MASK) | (pixel & ~RGB_MASK); });
    return QIcon(QPixmap::fromImage(image));
}

QIcon makeKeyColourTransparent(const QString& imagePath) {
    QImage image = loadForScan(imagePath);
    replaceKeyColour(image, [](QRgb) { return QRgb(0); });
    return QIcon(QPixmap::fromImage(image));
}

void setBackgroundImage(QWidget* widget, const QString& imagePath, const QString& position) {
    if (!widget) {
        return;
    }
    QString sheet = widget->styleSheet();
    if (sheet.isEmpty()) {
        sheet = QLatin1String(widget->metaObject()->className()) + QLatin1String(" {}");
    }
    bool changed = false;
    const int start = sheet.indexOf(kImageStart);
    const int end = sheet.indexOf(kImageEnd);
    if (start >= 0 && end >= start) {
        // The earlier position text is the same in every use, so it is as long as this one.
        sheet.remove(start, end + kImageEnd.size() + position.size() - start);
        changed = true;
    }
    const int brace = sheet.indexOf(QLatin1Char('}'));
    if (!imagePath.isEmpty() && brace >= 0) {
        sheet.insert(brace, kImageStart + imagePath + kImageEnd + position);
        changed = true;
    }
    if (changed) {
        widget->setStyleSheet(sheet);
    }
}

void setBackgroundImageTopRight(QWidget* widget, const QString& imagePath) {
    setBackgroundImage(widget, imagePath, QStringLiteral("top right"));
}
