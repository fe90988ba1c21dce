/*
 * Computes which pixels the test patterns touch and reports them through callbacks, without
 * knowing about images or colours. drawLine places a soft box at each pixel its samples pass
 * through, so neighbouring boxes overlap and the callback can get the same pixel repeatedly.
 * checkerboardSpans splits the area into bands of rows and leaves the split of each row to
 * rowPattern; both derive their first, partial cell from the phase in the same way.
 */
#include "DeviceManager/Tessaly/image/RasterHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Halvane {

void drawSoftBox(Point<int, 2> centre, double width, double height, PixelCallback callback, double edgeWeight) {
    // Whole pixels on each side of the centre. Width 3 gives 1 and no remainder; width 4 gives
    // 1.5, so 1 whole pixel and a rim of 0.5. A size below 1 gives a negative half, and the test
    // below then draws nothing.
    const int halfX = static_cast<int>(std::floor((width - 1) * 0.5));
    const int halfY = static_cast<int>(std::floor((height - 1) * 0.5));
    const int left = centre.x - halfX - 1;
    const int right = centre.x + halfX + 1;
    const int top = centre.y - halfY - 1;
    const int bottom = centre.y + halfY + 1;
    if (left >= right || top >= bottom)
        return;
    for (int y = centre.y - halfY; y <= centre.y + halfY; ++y)
        for (int x = centre.x - halfX; x <= centre.x + halfX; ++x)
            callback({x, y}, 1.0);
    const double rimX = ((width - 1) * 0.5 - halfX) * edgeWeight;
    if (rimX != 0) {
        for (int y = centre.y - halfY; y <= centre.y + halfY; ++y) {
            callback({left, y}, rimX);
            callback({right, y}, rimX);
        }
    }
    const double rimY = ((height - 1) * 0.5 - halfY) * edgeWeight;
    if (rimY != 0) {
        for (int x = centre.x - halfX; x <= centre.x + halfX; ++x) {
            callback({x, top}, rimY);
            callback({x, bottom}, rimY);
        }
    }
    // For a 4 × 4 box with edge weight 1 the rims are 0.5 and the corners 0.25.
    const double corner = rimX * rimY;
    if (corner != 0) {
        callback({left, top}, corner);
        callback({right, top}, corner);
        callback({left, bottom}, corner);
        callback({right, bottom}, corner);
    }
}

void drawLine(int samplesPerPixel, Point<int, 2> from, Point<int, 2> to, double width, PixelCallback callback,
              double edgeWeight) {
    // Handled first, because the division by the major length below would otherwise be by zero.
    if (from == to) {
        drawSoftBox(from, width, width, callback, edgeWeight);
        return;
    }
    const double n = samplesPerPixel;
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const bool steep = std::abs(dx) < std::abs(dy);
    const int major = steep ? dy : dx;
    const double sign = major / std::abs(major);
    // Each step moves 1/n along the longer axis. The sign keeps the shorter axis in its own
    // direction: from (0,0) to (-4,2) with n = 2 the step is (-0.5, 0.25).
    const Point<double, 2> step = steep ? Point<double, 2>(double(dx) / dy * (1 / n) * sign, sign * (1 / n))
                                        : Point<double, 2>(sign * (1 / n), double(dy) / dx * (1 / n) * sign);
    Point<double, 2> current(from.x, from.y);
    auto rounded = [](Point<double, 2> p) {
        return Point<int, 2>(static_cast<int>(std::round(p.x)), static_cast<int>(std::round(p.y)));
    };
    Point<int, 2> previous = rounded(current);
    bool first = true;
    // A box is drawn only when the samples leave its pixel, so they must run past the end. From
    // (0,0) to (3,0) with 2 samples per pixel there are 9, the last at x = 4, and boxes land on 0,
    // 1, 2 and 3.
    const long long samples = (static_cast<long long>(std::abs(major)) + 1) * samplesPerPixel + 1;
    for (long long i = 0; i < samples; ++i) {
        const Point<int, 2> pixel = rounded(current);
        if (pixel != previous) {
            drawSoftBox(previous, width, width, callback, first ? 0.0 : edgeWeight / n);
            first = false;
            previous = pixel;
        }
        current += step;
    }
}

void fillBox(Point<int, 2> centre, int width, int height, PixelCallback callback, double value) {
    // An even size has its extra pixel on the low side: width 4 around x = 10 covers 8 to 11.
    const int top = centre.y - height / 2;
    const int left = centre.x - width / 2;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            callback({x, y}, value);
}

namespace {

// The C++ remainder takes the sign of the dividend, so -3 modulo 8 is first -3 and then corrected
// to 5.
int positiveModulo(long long value, long long modulus) {
    const long long m = value % modulus;
    return static_cast<int>(m < 0 ? m + modulus : m);
}

void rowPattern(int y, bool colour, int areaWidth, int cellWidth, int phaseX, const SpanCallback& callback) {
    // The pattern repeats every two cells. With cells of 4, phase 3 gives n = 5, so 1 pixel of the
    // row's colour comes first; phase 6 gives n = 2, so 2 pixels of the other colour. In a width
    // of 10, phase 3 yields runs of 1, 4, 4 and 1.
    const int n = positiveModulo(-static_cast<long long>(phaseX), 2LL * cellWidth);
    int firstRun;
    if (n <= cellWidth) {
        colour = !colour;
        firstRun = n;
    } else {
        firstRun = n - cellWidth;
    }
    firstRun = std::min(firstRun, areaWidth);
    if (firstRun > 0)
        callback(0, y, firstRun, colour);
    // For phase 0 the first run is empty and this undoes the flip above, so the row starts with
    // the colour passed in.
    colour = !colour;
    int x = firstRun;
    for (int cells = (areaWidth - firstRun) / cellWidth; cells > 0; --cells) {
        callback(x, y, cellWidth, colour);
        colour = !colour;
        x += cellWidth;
    }
    if (areaWidth - x > 0)
        callback(x, y, areaWidth - x, colour);
}

}  // namespace

void checkerboardSpans(int areaWidth, int areaHeight, int cellWidth, int cellHeight, int phaseX, int phaseY,
                       SpanCallback callback) {
    // A zero size would become a zero modulus and divisor below.
    if (cellWidth == 0 || cellHeight == 0)
        return;
    bool startColour = true;
    if (cellWidth < 0) {
        cellWidth = -cellWidth;
        startColour = false;
    }
    bool rowColour = startColour;
    if (cellHeight < 0) {
        // Two negative sizes cancel out and start with the same colour as two positive ones.
        rowColour = !rowColour;
        cellHeight = -cellHeight;
    }
    const int m = positiveModulo(-static_cast<long long>(phaseY), 2LL * cellHeight);
    int firstBand;
    if (m <= cellHeight) {
        rowColour = !rowColour;
        firstBand = m;
    } else {
        firstBand = m - cellHeight;
    }
    // Limits the partial first band to the area, and to zero for a negative height.
    firstBand = std::max(0, std::min(firstBand, areaHeight));
    int y = 0;
    for (; y < firstBand; ++y)
        rowPattern(y, rowColour, areaWidth, cellWidth, phaseX, callback);
    rowColour = !rowColour;
    for (int bands = (areaHeight - y) / cellHeight; bands > 0; --bands) {
        for (int row = 0; row < cellHeight; ++row, ++y)
            rowPattern(y, rowColour, areaWidth, cellWidth, phaseX, callback);
        rowColour = !rowColour;
    }
    // The rows left over when the height does not end on a cell boundary.
    for (; y < areaHeight; ++y)
        rowPattern(y, rowColour, areaWidth, cellWidth, phaseX, callback);
}

}  // namespace Halvane
