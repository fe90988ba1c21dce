#pragma once

#include "Common/Point.h"
#include <functional>

namespace Halvane {

/// Called with a pixel and its coverage.
using PixelCallback = std::function<void(Point<int, 2> pixel, double coverage)>;
/// Called with a run of `length` pixels from (x, y) and its checkerboard colour.
using SpanCallback = std::function<void(int x, int y, int length, bool colour)>;

// Rasterisers of the test patterns. They call their callback once per pixel or run, allocate
// nothing per pixel, and pass the callback's exceptions on (an empty callback throws).

/// A box of `width` × `height` around `centre`: the inside at coverage 1, and for a size that
/// is not an odd whole number a rim whose coverage is the fraction left over times `edgeWeight`.
void drawSoftBox(Point<int, 2> centre, double width, double height, PixelCallback callback, double edgeWeight);

/// A line of soft boxes `width` wide from `from` to `to`, sampled `samplesPerPixel` times per
/// pixel along its major axis; the first box gets no rim, later ones edgeWeight ÷ samples.
void drawLine(int samplesPerPixel, Point<int, 2> from, Point<int, 2> to, double width, PixelCallback callback,
              double edgeWeight);

/// Every pixel of the `width` × `height` box around `centre` with `value`, row by row.
void fillBox(Point<int, 2> centre, int width, int height, PixelCallback callback, double value);

/// The runs, row by row, of a checkerboard over an area of `areaWidth` × `areaHeight` with cells
/// of `cellWidth` × `cellHeight` shifted by the phase; a negative cell size starts with the
/// other colour. Each row's runs cover the whole width without gaps; a zero cell size reports
/// nothing.
void checkerboardSpans(int areaWidth, int areaHeight, int cellWidth, int cellHeight, int phaseX, int phaseY,
                       SpanCallback callback);

}  // namespace Halvane
