#pragma once

#include <QString>

class QAbstractItemView;
class QHeaderView;

namespace PlyraDialogs {

/// Makes the header's default section as high as the style draws a section of "XXX" in the
/// header's font, plus 2 pixels: a compact vertical header that follows font and style.
void fitVerticalHeader(QHeaderView* header);

/// Draws `hint` in the viewport of an enabled view whose model has no row: in the disabled
/// text colour, from a third of the height down, 20 pixels in from either side, centred and
/// wrapped. Nothing for an empty hint or without a model.
void paintEmptyTableHint(QAbstractItemView* view, const QString& hint);

}  // namespace PlyraDialogs
