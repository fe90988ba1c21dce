// Renders SVG drawings into PNG files at the size each drawing declares (its width and
// height), on a transparent background. Used at build time for the resource collections.
//
//   SvgToPng <drawing.svg> <picture.png> [<drawing.svg> <picture.png> ...]
//
// Runs on the offscreen platform, so a build needs no display.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool render(const QString& svgPath, const QString& pngPath) {
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "SvgToPng: %s is not a drawing that can be read\n", qPrintable(svgPath));
        return false;
    }
    const QSize size = renderer.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "SvgToPng: %s declares no width and height\n", qPrintable(svgPath));
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    // Written under a temporary name and renamed, so an interrupted build leaves no half picture.
    QSaveFile file(pngPath);
    if (!file.open(QIODevice::WriteOnly) || !image.convertToFormat(QImage::Format_ARGB32).save(&file, "PNG") ||
        !file.commit()) {
        std::fprintf(stderr, "SvgToPng: %s could not be written\n", qPrintable(pngPath));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() % 2 != 0) {
        std::fprintf(stderr, "usage: SvgToPng <drawing.svg> <picture.png> [<drawing.svg> <picture.png> ...]\n");
        return 2;
    }
    for (int i = 0; i < arguments.size(); i += 2) {
        if (!render(arguments[i], arguments[i + 1])) {
            return 1;
        }
    }
    return 0;
}
