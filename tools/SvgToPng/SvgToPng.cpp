// Renders SVG drawings into the pictures of the resource collections, at the size each
// drawing declares (its width and height), on a transparent background. Used at build time.
//
//   SvgToPng <drawing.svg> <picture.png|picture.gif|picture.ico> [<drawing.svg> <picture> ...]
//
// A ".png" picture is the drawing as it stands (without an alpha channel when it covers every
// pixel). A ".gif" picture is an endless animation of the
// drawing turning once around its centre, clockwise, in kGifFrames steps of kGifFrameDelay
// hundredths of a second; Qt writes no GIF, so giflib does. GIF knows one transparent colour and
// no partial transparency: a pixel less than half covered becomes transparent, the others keep
// their colour at full cover, brought to the 6 x 6 x 6 colour cube of the palette.
//
// An ".ico" picture holds the drawing at each of kIconSizes, square, every one a PNG entry of
// the icon container; Qt's writer stores one image per file, so the container is written here.
//
// Runs on the offscreen platform, so a build needs no display.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <gif_lib.h>

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kGifFrames = 12;
constexpr int kGifFrameDelay = 8;     // hundredths of a second
constexpr int kTransparentIndex = 0;  // palette entry 0; the colour cube follows from 1
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 256};

bool loadDrawing(QSvgRenderer& renderer, const QString& svgPath, QSize& size) {
    if (!renderer.load(svgPath) || !renderer.isValid()) {
        std::fprintf(stderr, "SvgToPng: %s is not a drawing that can be read\n", qPrintable(svgPath));
        return false;
    }
    size = renderer.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "SvgToPng: %s declares no width and height\n", qPrintable(svgPath));
        return false;
    }
    return true;
}

// The drawing scaled to `size`, turned by `degrees` around the centre.
QImage renderFrame(QSvgRenderer& renderer, const QSize& size, double degrees) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-size.width() / 2.0, -size.height() / 2.0);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool renderPng(const QString& svgPath, const QString& pngPath) {
    QSvgRenderer renderer;
    QSize size;
    if (!loadDrawing(renderer, svgPath, size))
        return false;
    QImage image = renderFrame(renderer, size, 0.0);
    // A drawing that covers every pixel is stored as an RGB picture, without an alpha channel.
    bool opaque = true;
    for (int y = 0; opaque && y < image.height(); ++y) {
        const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; opaque && x < image.width(); ++x)
            opaque = qAlpha(pixels[x]) == 255;
    }
    if (opaque)
        image = image.convertToFormat(QImage::Format_RGB32);
    // Written under a temporary name and renamed, so an interrupted build leaves no half picture.
    QSaveFile file(pngPath);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "SvgToPng: %s could not be written\n", qPrintable(pngPath));
        return false;
    }
    return true;
}

int cubeLevel(int value) {
    return (value * 5 + 127) / 255;
}

GifByteType paletteIndex(QRgb pixel) {
    if (qAlpha(pixel) < 128)
        return kTransparentIndex;
    return GifByteType(1 + cubeLevel(qRed(pixel)) * 36 + cubeLevel(qGreen(pixel)) * 6 + cubeLevel(qBlue(pixel)));
}

// Writes the frames with giflib; false when giflib refuses a step (the file is then left
// unfinished, and the caller removes it).
bool writeGif(const QString& path, const std::vector<QImage>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (!gif)
        return false;
    bool ok = true;
    ColorMapObject* palette = GifMakeMapObject(256, nullptr);
    if (!palette) {
        EGifCloseFile(gif, &error);
        return false;
    }
    for (int i = 0; i < 256; ++i)
        palette->Colors[i] = GifColorType{0, 0, 0};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette->Colors[1 + r * 36 + g * 6 + b] =
                    GifColorType{GifByteType(r * 51), GifByteType(g * 51), GifByteType(b * 51)};
    const int width = frames.front().width();
    const int height = frames.front().height();
    EGifSetGifVersion(gif, true);
    ok = EGifPutScreenDesc(gif, width, height, 8, kTransparentIndex, palette) == GIF_OK;
    // The application block that makes viewers loop the animation for ever.
    static const char netscape[] = "NETSCAPE2.0";
    static const unsigned char loopForever[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, netscape) == GIF_OK && EGifPutExtensionBlock(gif, 3, loopForever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    std::vector<GifByteType> row(static_cast<size_t>(width));
    for (const QImage& frame : frames) {
        if (!ok)
            break;
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_BACKGROUND;  // each frame is drawn on a cleared picture
        control.UserInputFlag = false;
        control.DelayTime = kGifFrameDelay;
        control.TransparentColor = kTransparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            const QRgb* pixels = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = paletteIndex(pixels[x]);
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    GifFreeMapObject(palette);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

bool renderGif(const QString& svgPath, const QString& gifPath) {
    QSvgRenderer renderer;
    QSize size;
    if (!loadDrawing(renderer, svgPath, size))
        return false;
    std::vector<QImage> frames;
    for (int i = 0; i < kGifFrames; ++i)
        frames.push_back(renderFrame(renderer, size, 360.0 * i / kGifFrames));
    // giflib writes to a path: a temporary one beside the picture, renamed when complete.
    const QString partial = gifPath + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!writeGif(partial, frames) || (QFile::exists(gifPath) && !QFile::remove(gifPath)) ||
        !QFile::rename(partial, gifPath)) {
        QFile::remove(partial);
        std::fprintf(stderr, "SvgToPng: %s could not be written\n", qPrintable(gifPath));
        return false;
    }
    return true;
}

void putLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// The icon container: a 6-byte header (reserved 0, type 1, entry count), one 16-byte directory
// entry per picture (width and height, 0 meaning 256; no palette; one plane; 32 bits per pixel;
// the length and the offset of its data), then the pictures' PNG data in directory order.
bool renderIco(const QString& svgPath, const QString& icoPath) {
    QSvgRenderer renderer;
    QSize declared;
    if (!loadDrawing(renderer, svgPath, declared))
        return false;
    std::vector<QByteArray> pngs;
    for (const int side : kIconSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !renderFrame(renderer, QSize(side, side), 0.0).save(&buffer, "PNG")) {
            std::fprintf(stderr, "SvgToPng: %s could not be drawn at %d pixels\n", qPrintable(svgPath), side);
            return false;
        }
        pngs.push_back(png);
    }
    const int count = int(pngs.size());
    QByteArray out;
    putLittleEndian(out, 0, 2);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, std::uint32_t(count), 2);
    std::uint32_t offset = 6 + 16 * std::uint32_t(count);
    for (int i = 0; i < count; ++i) {
        const int side = kIconSizes[i];
        putLittleEndian(out, side >= 256 ? 0 : std::uint32_t(side), 1);
        putLittleEndian(out, side >= 256 ? 0 : std::uint32_t(side), 1);
        putLittleEndian(out, 0, 1);  // colours in a palette: none
        putLittleEndian(out, 0, 1);  // reserved
        putLittleEndian(out, 1, 2);  // planes
        putLittleEndian(out, 32, 2);
        putLittleEndian(out, std::uint32_t(pngs[size_t(i)].size()), 4);
        putLittleEndian(out, offset, 4);
        offset += std::uint32_t(pngs[size_t(i)].size());
    }
    for (const QByteArray& png : pngs)
        out.append(png);
    QSaveFile file(icoPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "SvgToPng: %s could not be written\n", qPrintable(icoPath));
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
        std::fprintf(stderr, "usage: SvgToPng <drawing.svg> <picture.png|.gif|.ico> [<drawing.svg> <picture> ...]\n");
        return 2;
    }
    for (int i = 0; i < arguments.size(); i += 2) {
        const QString& picture = arguments[i + 1];
        bool ok = false;
        if (picture.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive))
            ok = renderGif(arguments[i], picture);
        else if (picture.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive))
            ok = renderIco(arguments[i], picture);
        else
            ok = renderPng(arguments[i], picture);
        if (!ok)
            return 1;
    }
    return 0;
}
