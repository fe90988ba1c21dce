/*
 * Reads many lattice values of an image in one call, picking the route by the image's dynamic
 * type. The row functions ask for a warped image first, as it takes the whole run itself; for
 * other images they build the positions in a stack buffer and hand them to readLatticeValues,
 * which tries the batch interface before it reads one by one.
 */
#include "PlyraControl/warp/ILatticeBatch.h"

#include "PlyraControl/warp/WarpedImage.h"
#include "Devices/Images.h"

#include <algorithm>

namespace PlyraControl {

ILatticeBatch::~ILatticeBatch() = default;

void readLatticeValues(const GrayscaleImage& image, const Point<float, 2>* points, int count, float* values) {
    if (const auto* batch = dynamic_cast<const ILatticeBatch*>(&image)) {
        batch->getLatticeValues(points, count, values);
        return;
    }
    for (int i = 0; i < count; ++i)
        values[i] = image.getLatticeValue(points[i].x, points[i].y);
}

void readLatticeRow(const GrayscaleImage& image, float x, float y, int count, float* values) {
    if (const auto* warped = dynamic_cast<const WarpedImage*>(&image)) {
        warped->getLatticeRow(x, y, count, values);
        return;
    }
    // Bounds the stack buffer: 600 positions go out as runs of 256, 256 and 88.
    constexpr int kRun = 256;
    Point<float, 2> points[kRun];
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(kRun, count - first);
        // Each column is computed afresh from x, so rounding does not build up along the row.
        for (int i = 0; i < run; ++i)
            points[i] = Point<float, 2>(x + static_cast<float>(first + i), y);
        readLatticeValues(image, points, run, values + first);
    }
}

void readLatticeRow(const GrayscaleImage& image, const float* columns, float y, int count, float* values) {
    if (const auto* warped = dynamic_cast<const WarpedImage*>(&image)) {
        warped->getLatticeRow(columns, y, count, values);
        return;
    }
    constexpr int kRun = 256;
    Point<float, 2> points[kRun];
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(kRun, count - first);
        for (int i = 0; i < run; ++i)
            points[i] = Point<float, 2>(columns[first + i], y);
        readLatticeValues(image, points, run, values + first);
    }
}

}  // namespace PlyraControl
