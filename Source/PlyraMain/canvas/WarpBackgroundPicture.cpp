/*
 * Turns the Base64 text of a background image into a picture in steps that can each end early:
 * empty text, unreadable header, too large, then the pixels themselves.
 */
#include "PlyraMain/canvas/WarpBackgroundPicture.h"

#include "PlyraControl/warp/WarpBackgroundImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QObject>

WarpBackgroundPicture decodeWarpBackgroundPicture(const WarpBackgroundImage& image, const QSize& raster) {
    WarpBackgroundPicture result;
    if (image.getImgData().empty())
        return result;
    const QString name = QString::fromStdWString(image.getImgName());
    const QString unreadable =
        QObject::tr("The background picture \"%1\" is not a readable PNG picture; it is not shown.").arg(name);
    // Base64 decoding skips the line breaks and indentation the document keeps around the text.
    QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(image.getImgData()));
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // With the "png" given above, this holds the reader to PNG; another picture format ends in the
    // unreadable refusal.
    reader.setDecideFormatFromContent(false);
    // size() reads the header alone.
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid()) {
        result.refusal = unreadable;
        return result;
    }
    // Equal sizes pass: for a raster of 1920 x 1080, a picture of 1920 x 1080 goes on and one of
    // 1921 x 1080 is refused.
    if (size.width() > raster.width() || size.height() > raster.height()) {
        result.refusal = QObject::tr(
                             "The background picture \"%1\" is %2 x %3 pixels, larger than the projector's "
                             "%4 x %5; it is not shown.")
                             .arg(name)
                             .arg(size.width())
                             .arg(size.height())
                             .arg(raster.width())
                             .arg(raster.height());
        return result;
    }
    // The pixels can fail after a good header. The picture is then set back to null, so that a
    // result never carries both a picture and a refusal.
    if (!reader.read(&result.picture)) {
        result.picture = QImage();
        result.refusal = unreadable;
    }
    return result;
}
