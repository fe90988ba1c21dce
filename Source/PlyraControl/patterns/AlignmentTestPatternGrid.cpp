/*
 * Lays a grid of tiles over the screen's UV space and turns it into marker lists that fit the box
 * limit of the devices. determineProjectorCentricUVGridPoints runs the steps: it finds the
 * smallest limit, measures the screen, chooses odd line counts, fills the tiles, classifies them
 * by spacing and thins them. All steps work on one row-by-row vector of tiles and change it in
 * place, so the order matters: classification needs the positions and priorities from generation,
 * and thinning needs the patterns from classification.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"

#include "PlyraControl/channels/ScreenToChannelMap.h"
#include "PlyraScreen/IScreenGeometry.h"
#include "Common/HalvaneException.h"
#include "Common/ParallelFor.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <sstream>

// The projector-centric marker grid: tiles over the screen's UV space, dotted more or less
// densely by their size on the screen and thinned by priority to the devices' box limits.

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraControl.AlignmentTestPattern");

using Tile = TestPatternGridTile;

// Negative as an int, so it cannot be compared by size with the other priorities; classifyPair
// tests for it by equality.
constexpr int kTopPriority = INT_MIN;  // the bit pattern of 2^31

char letterOf(Tile::DotPattern pattern) {
    switch (pattern) {
    case Tile::Fine: return 'F';
    case Tile::Medium: return 'M';
    case Tile::Coarse: return 'C';
    case Tile::None: return 'N';
    }
    return '\0';
}

// Tile t and its neighbour n in one direction, with spacing `spacing`: hide or coarsen both when
// the spacing is small, use the medium dots when it is moderate.
template <class PriorityOf, class SetPattern>
void classifyPair(Tile& t, Tile& n, double spacing, double dmin, PriorityOf priorityOf, SetPattern setPattern) {
    // A tile of priority p stays only while spacing / dmin is at least 1 / p. At a ratio of 0.3,
    // priorities 1 and 2 are hidden, while 4 stays with coarse dots because 1 / 4 is below 0.3.
    // From a ratio of 1 on, priorities of 1 or more are not hidden.
    if (spacing < 2.0 * dmin) {
        for (Tile* tile : {&t, &n}) {
            const int priority = priorityOf(*tile);
            if (priority != kTopPriority && spacing / dmin < 1.0 / static_cast<double>(priority))
                tile->hideTile();
            else
                setPattern(*tile, Tile::Coarse);
        }
    } else if (spacing < 4.0 * dmin) {
        // From 4 dmin on, neither branch runs and both tiles keep the pattern they had.
        setPattern(t, Tile::Medium);
        setPattern(n, Tile::Medium);
    }
}

}  // namespace

int AlignmentTestPattern::priorityOfOffset(int offset) {
    // Zero must be handled first, since the loop below would not end on it. For 12 the loop shifts
    // to 6 and then 3, counts two zeros and returns 4.
    if (offset == 0)
        return kTopPriority;
    int zeros = 0;
    while ((offset & 1) == 0) {
        offset >>= 1;
        ++zeros;
    }
    return 1 << zeros;
}

void AlignmentTestPattern::getChannelWidthAndHeight(PlyraScreen::IScreenGeometry* geometry, double& width,
                                                    double& height) {
    width = 0.0;
    height = 0.0;
    if (!geometry)
        return;
    // Sums the straight pieces between 20 samples from 0 to 1, both ends included. Samples that do
    // not map are left out, so a gap is bridged by one straight piece.
    const auto lengthAlong = [geometry](bool horizontal) {
        std::vector<Point<double, 3>> kept;
        for (int k = 0; k < 20; ++k) {
            const double t = k / 19.0;
            Point<double, 3> p;
            if (geometry->mapInto3D(horizontal ? Point<double, 2>(t, 0.5) : Point<double, 2>(0.5, t), p, false))
                kept.push_back(p);
        }
        double length = 0.0;
        for (size_t i = 1; i < kept.size(); ++i) {
            const Point<double, 3> d = kept[i] - kept[i - 1];
            length += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        }
        return kept.size() >= 2 ? length : 0.0;
    };
    width = lengthAlong(true);
    height = lengthAlong(false);
}

void AlignmentTestPattern::generateTestPatternGrid(PlyraScreen::IScreenGeometry* geometry, int n, int m,
                                                   std::vector<TestPatternGridTile>& tiles) {
    if (n <= 0 || m <= 0) {
        tiles.clear();
        return;
    }
    tiles.resize(static_cast<size_t>(n) * static_cast<size_t>(m));
    if (!geometry)
        return;
    const Point<double, 2> size(1.0 / (n - 1), 1.0 / (m - 1));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            // The last column is exactly 1.0, free of rounding; with a single column this also
            // avoids 0 / 0.
            const double u = j == n - 1 ? 1.0 : static_cast<double>(j) / (n - 1);
            const double v = i == m - 1 ? 1.0 : static_cast<double>(i) / (m - 1);
            Point<double, 3> point;
            if (!geometry->mapInto3D({u, v}, point, true))
                continue;  // keeps its default tile
            // Priorities grow with the power of two in the distance from the middle. For 9
            // columns, the first five get 4, 1, 2, 1 and the top priority, and the rest mirror
            // them.
            const Point<int, 2> priority(priorityOfOffset(std::abs(j - n / 2)), priorityOfOffset(std::abs(i - m / 2)));
            tiles[static_cast<size_t>(i) * n + j] = Tile({u, v}, size, point, priority);
        }
    }
}

void AlignmentTestPattern::classifyGridTiles(std::vector<TestPatternGridTile>& tiles, int n, int m, double dmin) {
    if (n <= 0 || m <= 0 || tiles.size() < static_cast<size_t>(n) * static_cast<size_t>(m))
        return;
    const auto at = [&tiles, n](int i, int j) -> Tile& { return tiles[static_cast<size_t>(i) * n + j]; };
    const double far = std::numeric_limits<double>::max();
    const auto xPriority = [](const Tile& t) { return t.getPriority().x; };
    const auto yPriority = [](const Tile& t) { return t.getPriority().y; };
    const auto setHorizontal = [](Tile& t, Tile::DotPattern p) { t.setHorizontalPattern(p); };
    const auto setVertical = [](Tile& t, Tile::DotPattern p) { t.setVerticalPattern(p); };
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            Tile& t = at(i, j);
            const bool hasRight = j < n - 1;
            const bool hasDown = i < m - 1;
            double dh = hasRight ? t.screenDistance(at(i, j + 1)) : far;
            double dv = hasDown ? t.screenDistance(at(i + 1, j)) : far;
            // Inside the grid, each spacing is the mean of two opposite edges of the cell, so a
            // cell whose edges differ in length is judged by both. In the last row or column only
            // one edge exists.
            if (hasRight && hasDown) {
                const Tile& diagonal = at(i + 1, j + 1);
                dh = (dh + at(i + 1, j).screenDistance(diagonal)) / 2.0;
                dv = (dv + at(i, j + 1).screenDistance(diagonal)) / 2.0;
            }
            // There is no neighbour to measure against, so the edge tile is set to coarse without
            // a spacing test.
            if (!hasRight)
                t.setHorizontalPattern(Tile::Coarse);
            else
                classifyPair(t, at(i, j + 1), dh, dmin, xPriority, setHorizontal);
            if (!hasDown)
                t.setVerticalPattern(Tile::Coarse);
            else
                classifyPair(t, at(i + 1, j), dv, dmin, yPriority, setVertical);
        }
    }
    // The dump walks the whole grid, so it is built only when debug logging will print it.
    if (logger->isDebugEnabled()) {
        std::ostringstream text;
        text << "Calculated Projector-Centric Test Pattern Grid:\n";
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < n; ++j) {
                const auto patterns = at(i, j).get2DPattern();
                for (char letter : {letterOf(patterns.first), letterOf(patterns.second)})
                    if (letter)
                        text << letter;
                text << '\t';
            }
            text << '\n';
        }
        LOG4CXX_DEBUG(logger, text.str());
    }
}

void AlignmentTestPattern::thinGridPointsByPriority(std::vector<TestPatternGridTile>& tiles, int64_t threshold,
                                                    UVList& line) {
    line.clear();
    UVList discarded;
    for (Tile& tile : tiles) {
        // Falling short on one axis is enough to hide a tile. Threshold 2 hides odd offsets in
        // either direction, which leaves every second column and row counted from the middle.
        if (Tile::priorityValue(tile.getPriority().x) < threshold ||
            Tile::priorityValue(tile.getPriority().y) < threshold)
            tile.hideTile();
        tile.createTestPatternMarkers(Tile::Coarse, line, discarded);
    }
}

void AlignmentTestPattern::globallyThinTestPatternMarkersUntilBoxLimitIsMet(std::vector<TestPatternGridTile>& tiles,
                                                                            const std::vector<DevicePose>& poses,
                                                                            uint32_t boxLimit, UVList& line,
                                                                            UVList& interior) {
    // One pair of lists per density, so that the first passes can drop a whole density without
    // going through the tiles again.
    UVList lineC, interiorC, lineM, interiorM, lineF, interiorF;
    for (const Tile& tile : tiles) {
        tile.createTestPatternMarkers(Tile::Coarse, lineC, interiorC);
        tile.createTestPatternMarkers(Tile::Medium, lineM, interiorM);
        tile.createTestPatternMarkers(Tile::Fine, lineF, interiorF);
    }
    const int poseCount = static_cast<int>(poses.size());
    // Sized before the parallel run, so the workers write to separate elements and the vector does
    // not move under them.
    std::vector<size_t> counts(poses.size());
    for (int pass = 0;; ++pass) {
        line = lineC;
        line.insert(line.end(), lineM.begin(), lineM.end());
        line.insert(line.end(), lineF.begin(), lineF.end());
        interior = interiorM;
        interior.insert(interior.end(), interiorF.begin(), interiorF.end());

        // Each pose reads the shared lists and its own map, and writes only its own count.
        const auto countPose = [&](int p) {
            size_t count = 0;
            // A pose without a map counts zero markers and so does not force any thinning.
            if (const auto& map = poses[static_cast<size_t>(p)].map) {
                ScreenToChannelMap::Points2 mapped;
                map->mapScreen2DToChannel2D(line, mapped);
                count += mapped.size();
                mapped.clear();
                map->mapScreen2DToChannel2D(interior, mapped);
                count += mapped.size();
            }
            counts[static_cast<size_t>(p)] = count;
        };
        if (poseCount == 1)
            countPose(0);
        else
            Common::parallelFor(0, poseCount, countPose);
        // The limit applies to the fullest single projector, not to the sum. Without poses, the
        // unthinned lists are returned.
        if (poses.empty() || *std::max_element(counts.begin(), counts.end()) <= boxLimit)
            return;

        // Each pass removes the least important markers left, and the next one counts again: first
        // the fine ones, then the medium ones, then coarse ones by priority. Pass 2 uses threshold
        // 2 and pass 32 uses 2^31, which only the middle tile meets. If that is still too much,
        // pass 33 throws.
        if (pass == 0) {
            lineF.clear();
            interiorF.clear();
        } else if (pass == 1) {
            lineM.clear();
            interiorM.clear();
        } else if (pass <= 32) {
            thinGridPointsByPriority(tiles, int64_t(1) << (pass - 1), lineC);
        } else {
            HALVANE_THROW(HalvaneException, L"Test pattern error");
        }
    }
}

void AlignmentTestPattern::determineTestPatternGridResolution(double width, double height, int density, int& columns,
                                                              int& rows) {
    // The shorter side gets about density lines and the longer one more, by the aspect ratio; a
    // screen without a measured size is treated as square. Density 20 on a 4 by 3 screen gives 27
    // columns, and 20 rows raised to 21. Odd counts ensure a middle line for the top priority.
    double ax = 1.0;
    double ay = 1.0;
    if (height > 0.0 && width > 0.0) {
        if (height < width)
            ax = width / height;
        else
            ay = height / width;
    }
    columns = static_cast<int>(density * ax + 0.5);
    rows = static_cast<int>(density * ay + 0.5);
    if (columns % 2 == 0)
        ++columns;
    if (rows % 2 == 0)
        ++rows;
}

double AlignmentTestPattern::calculateDmin(const Point<double, 2>& resolution, const Point<double, 2>& channelSize,
                                           int boxSize) {
    // Two box sizes plus 8 pixels, converted to screen length by the coarser axis. For box size 5,
    // that is 18 pixels; at 3.84 by 2.16 over 1920 by 1080, one pixel is 0.002, so the result is
    // 0.036.
    return (2.0 * boxSize + 8.0) * std::max(channelSize.y / resolution.y, channelSize.x / resolution.x);
}

void AlignmentTestPattern::determineProjectorCentricUVGridPoints(const std::vector<DevicePose>& poses, int density,
                                                                 const Point<double, 2>& resolution, int boxSize,
                                                                 UVList& line, UVList& interior) {
    // This return and the next leave both output lists as the caller passed them.
    if (poses.empty() || !poses.front().map)
        return;
    const std::shared_ptr<PlyraScreen::IScreenGeometry> geometry = poses.front().map->getScreenGeometry();
    if (!geometry || !geometry->hasParameterization())
        return;
    uint32_t boxLimit = std::numeric_limits<uint32_t>::max();
    // One set of markers serves all projectors, so the weakest device decides. A pose without a
    // device contributes 1024.
    for (const DevicePose& pose : poses)
        boxLimit = std::min(boxLimit, getBoxLimit(pose.device));
    double width = 0.0;
    double height = 0.0;
    getChannelWidthAndHeight(geometry.get(), width, height);
    int columns = 0;
    int rows = 0;
    determineTestPatternGridResolution(width, height, density, columns, rows);
    std::vector<TestPatternGridTile> tiles;
    generateTestPatternGrid(geometry.get(), columns, rows, tiles);
    // Must follow the measurement above, because the distance is in the same screen units as the
    // tile spacings it is compared with.
    const double dmin = calculateDmin(resolution, {width, height}, boxSize);
    classifyGridTiles(tiles, columns, rows, dmin);
    globallyThinTestPatternMarkersUntilBoxLimitIsMet(tiles, poses, boxLimit, line, interior);
}
