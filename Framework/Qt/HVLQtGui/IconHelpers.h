#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QColor>
#include <QIcon>
#include <QString>

class QWidget;

// Icons made from one image file in any colour: the pixels whose hue is that of pure green
// (hue 120) are the key colour; greys, black and white never are. UI thread only.

/// The image at `imagePath` with its key-colour pixels painted in `colour`, keeping the file's
/// transparency everywhere.
HVLQTGUI_EXPORT QIcon recolorIcon(const QString& imagePath, const QColor& colour);
/// The image at `imagePath` with its key-colour pixels cleared to 0 (transparent where the
/// image has an alpha channel).
HVLQTGUI_EXPORT QIcon makeKeyColourTransparent(const QString& imagePath);

/// Pins `imagePath` at `position` (a background-position text) in the widget's style sheet,
/// replacing the image pinned before; an empty path takes the image away. The rest of the
/// sheet stays as it is.
HVLQTGUI_EXPORT void setBackgroundImage(QWidget* widget, const QString& imagePath, const QString& position);
/// setBackgroundImage at "top right": the mark the dialogs put on one of their items.
HVLQTGUI_EXPORT void setBackgroundImageTopRight(QWidget* widget, const QString& imagePath);
