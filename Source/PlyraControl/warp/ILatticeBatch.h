#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"

class GrayscaleImage;

namespace PlyraControl {

/// An image of this system that answers many positions in one call, doing the lookups that
/// neighbouring positions share once. Its answers are getLatticeValue's, bit for bit; like
/// getLatticeValue it may be called from several threads at once.
class PLYRACONTROL_EXPORT ILatticeBatch {
public:
    virtual ~ILatticeBatch();
    /// values[i] = getLatticeValue(points[i].x, points[i].y) for every i below count.
    virtual void getLatticeValues(const Point<float, 2>* points, int count, float* values) const = 0;
};

/// values[i] = image.getLatticeValue(points[i].x, points[i].y): through the image's batch reads
/// where it has them, one by one otherwise.
PLYRACONTROL_EXPORT void readLatticeValues(const GrayscaleImage& image, const Point<float, 2>* points, int count,
                                           float* values);

/// values[i] = image.getLatticeValue(x + i, y) (x + i in single precision) for a run of `count`
/// positions along a row; a warped image maps the whole run through its warp at once.
PLYRACONTROL_EXPORT void readLatticeRow(const GrayscaleImage& image, float x, float y, int count, float* values);

/// values[i] = image.getLatticeValue(columns[i], y) for a run of `count` positions along a row
/// at columns of the caller's choosing (a picture that samples the image at its own pixels); a
/// warped image maps the whole run through its warp at once.
PLYRACONTROL_EXPORT void readLatticeRow(const GrayscaleImage& image, const float* columns, float y, int count,
                                        float* values);

}  // namespace PlyraControl
