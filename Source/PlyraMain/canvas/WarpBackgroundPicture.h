#pragma once

#include "PlyraMain/Export.h"

#include <QImage>
#include <QSize>
#include <QString>

class WarpBackgroundImage;

/// A warp background image made ready for a projector: the picture to show, or why it is not
/// shown.
struct WarpBackgroundPicture {
    QImage picture;   // null when nothing is shown
    QString refusal;  // the warning to give when the picture is refused; empty otherwise
};

/// Decodes the Base64 PNG text of `image` for a projector whose raster is `raster`. The PNG's
/// header is read before its pixels: a text that holds no readable PNG, and a PNG wider or
/// higher than the raster, is refused without decoding it, so that a small file promising an
/// enormous picture costs neither memory nor time. An empty text gives no picture and no
/// refusal. The image and its text stay as they are. Any thread; `image` is only read.
PLYRAMAIN_EXPORT WarpBackgroundPicture decodeWarpBackgroundPicture(const WarpBackgroundImage& image,
                                                                   const QSize& raster);
