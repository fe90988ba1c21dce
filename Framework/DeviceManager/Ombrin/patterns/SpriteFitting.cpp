// The sprite processor's fitting of boxes and lines to the sprite engine's limits.
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"

#include "Communicator/DeviceException.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace {

// The engine's pixmap budget: 85 percent of its 1024 pixels.
constexpr int kPixelBudget = 870;
// The unrounded budget, 0.85 x 1024, is for the floating-point ratio; the whole number above is
// for integer division.
constexpr double kPixelBudgetExact = 870.4;

// Integer division rounds toward zero, so 7 gives 4 but -3 gives 0, not -4. ceil4 gives 8 for 5
// and leaves 4 as it is.
int floor4(int v) {
    return (v / 4) * 4;
}
int ceil4(int v) {
    return ((v + 3) / 4) * 4;
}

// Points by x, then y.
struct ByXThenY {
    // Ordering by x first lets removeDuplicates pick out a range of x values with lower_bound.
    bool operator()(const Point<int, 2>& a, const Point<int, 2>& b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
};

}  // namespace

int OmbrinSpriteProcessor::getMaxBoxSizeRepeat(int boxDefinitions, bool verticalRepeat) {
    if (boxDefinitions == 0)
        HALVANE_THROW(DeviceException, L"max box size for 0 box definitions is undefined");
    // The budget is shared equally between the definitions. For 3 definitions each gets 290
    // pixels: with vertical repeat only one row is stored, so that is the width, capped at
    // MAX_SPRITE_WIDTH; otherwise the side is the root, 17, since 17 x 17 = 289 still fits. Above
    // 870 definitions the share is 0.
    const int q = kPixelBudget / boxDefinitions;
    if (verticalRepeat)
        return std::min(q, MAX_SPRITE_WIDTH);
    return q > 0 ? int(std::sqrt(double(q))) : 0;
}

int OmbrinSpriteProcessor::getMaxBoxSize(int boxDefinitions) {
    return getMaxBoxSizeRepeat(boxDefinitions, false);
}

double OmbrinSpriteProcessor::getScaleRatio(const Ombrin::BoxMap& boxes, bool verticalRepeat) {
    double sum = 0;
    int largest = 0;
    for (const auto& entry : boxes) {
        const Ombrin::BoxToDraw& box = entry.first;
        sum += verticalRepeat ? double(box.width) : double(box.width) * double(box.height);
        largest = std::max(largest, verticalRepeat ? box.width : std::max(box.width, box.height));
    }
    // No boxes means no limit, and returning here keeps the divisions below away from zero sums.
    if (boxes.empty())
        return std::numeric_limits<double>::infinity();
    double ratio = kPixelBudgetExact / sum;
    // Scaling both sides by r changes the area by r squared, hence the root. One 40 x 40 box has
    // 1600 pixels, and 870.4 / 1600 = 0.544 gives a ratio of about 0.74. Small boxes can give a
    // ratio above 1.
    if (!verticalRepeat)
        ratio = std::sqrt(ratio);
    return std::min(double(MAX_SPRITE_WIDTH) / double(largest), ratio);
}

int OmbrinSpriteProcessor::alignToMultiple(int value, int multiple) {
    // Rounds up to the next multiple: 13 with multiple 4 has remainder 1 and becomes 16, while 16
    // stays. The multiple must not be zero.
    const int remainder = value % multiple;
    return remainder != 0 ? value + (multiple - remainder) : value;
}

int OmbrinSpriteProcessor::determineLargestValidBoxSize(int width, int height, int limit, int locationCount) {
    int best = 0;
    // Sizes are tried in ascending order, so the last one that fits is the largest. A size must
    // divide both sides without remainder, and 0 is returned when none fits.
    for (int s = ALIGNMENT_MULTIPLE; s <= limit; s += ALIGNMENT_MULTIPLE) {
        if (width % s != 0 || height % s != 0)
            continue;
        // The product is taken in 64 bits so that it cannot wrap before the comparison. A 48 x 32
        // box with 16 pixel tiles needs 3 x 2 tiles, so 5 locations need 30 sprites; the total
        // must stay below the maximum.
        if (std::int64_t(width / s) * std::int64_t(height / s) * std::int64_t(locationCount) < MAX_NUMBER_OF_SPRITES)
            best = s;
    }
    return best;
}

bool OmbrinSpriteProcessor::staticTileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(
    const std::vector<Point<int, 2>>& locations, int width, int height, std::vector<Point<int, 2>>& tiles,
    int& tileSize, int limit) {
    // Both sides are rounded up first, because the tile sizes tried are multiples of the alignment
    // and could not divide an unaligned side.
    const int w = alignToMultiple(width, ALIGNMENT_MULTIPLE);
    const int h = alignToMultiple(height, ALIGNMENT_MULTIPLE);
    tileSize = determineLargestValidBoxSize(w, h, limit, int(locations.size()));
    // On failure no tiles have been added and tileSize is 0, so the caller must check the result
    // before using either.
    if (tileSize == 0)
        return false;
    reassignSpriteLocationsBasedOnNewBoxSize(locations, w, h, tileSize, tiles);
    return true;
}

bool OmbrinSpriteProcessor::tileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(
    const std::vector<Point<int, 2>>& locations, int width, int height, int boxDefinitions,
    std::vector<Point<int, 2>>& tiles, int& tileSize) const {
    const int limit = spriteConstraints().maxBoxSizeRepeat(boxDefinitions, supportsVRepeat);
    return staticTileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(locations, width, height, tiles, tileSize,
                                                                            limit);
}

void OmbrinSpriteProcessor::reassignSpriteLocationsBasedOnNewBoxSize(const std::vector<Point<int, 2>>& locations,
                                                                     int width, int height, int tileSize,
                                                                     std::vector<Point<int, 2>>& tiles) {
    // The remainders and quotients below would divide by zero for an empty box or tile.
    if (tileSize <= 0 || width <= 0 || height <= 0)
        return;
    for (const Point<int, 2>& at : locations) {
        // The origin snaps to a grid with the box's own pitch. For a 48 x 32 box, (50,40) becomes
        // (48,32), and 16 pixel tiles then start at x = 48, 64 and 80 in rows y = 32 and 48. Tiles
        // are appended to what the caller passed in.
        const int x0 = at.x - at.x % width;
        const int y0 = at.y - at.y % height;
        for (int i = 0; i < height / tileSize; ++i)
            for (int j = 0; j < width / tileSize; ++j)
                tiles.emplace_back(x0 + j * tileSize, y0 + i * tileSize);
    }
}

void OmbrinSpriteProcessor::scaleAndEncodeBoxesToDraw(const Ombrin::BoxMap& input, Ombrin::BoxMap& output,
                                                      bool verticalRepeat) const {
    scaleAndEncode(spriteConstraints(), input, output, verticalRepeat);
}

void OmbrinSpriteProcessor::scaleAndEncode(const SpriteProcessorConstraints& constraints, const Ombrin::BoxMap& input,
                                           Ombrin::BoxMap& output, bool verticalRepeat) {
    const int limit = constraints.maxBoxSizeRepeat(int(input.size()), verticalRepeat);
    // Scaling to a size of zero or less would draw nothing and encode negative pixel counts.
    if (limit < 1)
        HALVANE_THROW(DeviceException, L"Too many box definitions for the sprite engine");
    const Ombrin::PixelColour white(255, 255, 255, 1);
    for (const auto& entry : input) {
        const Ombrin::BoxToDraw& box = entry.first;
        const int m = std::max(box.width, box.height);
        // The target size gets the same parity as the larger side, so that the shift (m - s) / 2
        // is exact. With limit 29, a 56 x 56 box shrinks to 28 rather than 29.
        const int s = (m % 2 != 0) != (limit % 2 != 0) ? limit - 1 : limit;
        Ombrin::BoxToDraw fitted = box;
        std::vector<Point<int, 2>> locations = entry.second;
        if (m > s) {
            // Ready-made pixel data cannot be resized here, so a box with data has to fit within
            // the limit already.
            if (!box.data.empty())
                HALVANE_THROW(DeviceException, L"Attempted to scale a preformatted pattern");
            const double ratio = double(s) / double(m);
            const int w = int(std::floor(box.width * ratio));
            const int h = int(std::floor(box.height * ratio));
            // The colour moves into the encoded data and the box itself becomes white. With
            // vertical repeat one row is encoded, otherwise every pixel: 28 against 784 for a 28 x
            // 28 box.
            fitted = Ombrin::BoxToDraw(w, h, getLengthEncodedColour(verticalRepeat ? w : w * h, box.colour), white);
            // Moves the smaller box to the middle of the area asked for: 56 shrunk to 28 shifts by
            // 14, so (100,100) becomes (114,114) and the centre stays at 128.
            const int t = (m - s) / 2;
            for (Point<int, 2>& at : locations)
                at += Point<int, 2>(t, t);
        } else if (box.data.empty()) {
            fitted = Ombrin::BoxToDraw(
                box.width, box.height,
                getLengthEncodedColour(verticalRepeat ? box.width : box.width * box.height, box.colour), white);
        }
        // Different input boxes may become equal once fitted, so locations are appended to the
        // entry rather than assigned.
        std::vector<Point<int, 2>>& target = output[fitted];
        target.insert(target.end(), locations.begin(), locations.end());
    }
    // Duplicates are removed only after all input is merged, since equal locations can come from
    // different input boxes.
    for (auto& entry : output)
        removeDuplicates(entry.second, entry.first.width, entry.first.width);
}

void OmbrinSpriteProcessor::removeDuplicates(std::vector<Point<int, 2>>& locations, int size) {
    removeDuplicates(locations, size, size);
}

void OmbrinSpriteProcessor::removeDuplicates(std::vector<Point<int, 2>>& locations, int width, int height) {
    std::set<Point<int, 2>, ByXThenY> kept;
    const auto clamp = [](std::int64_t v) {
        return int(std::max<std::int64_t>(std::numeric_limits<int>::min(),
                                          std::min<std::int64_t>(std::numeric_limits<int>::max(), v)));
    };
    // The first point wins and later ones inside its area, widened to multiples of 4, are dropped.
    // For a 5 x 5 size, a kept (8,8) covers 8 up to but not including 16 both ways, so (10,12) is
    // dropped and (16,8) stays.
    for (const Point<int, 2>& p : locations) {
        // Only kept points with x in [p.x - width - 6, p.x + 3] can cover p (the rounding toward
        // zero to multiples of 4 moves a bound by at most 3, or 6 below zero): the ordered set is
        // searched in that range.
        const int fromX = clamp(std::int64_t(p.x) - width - 6), toX = clamp(std::int64_t(p.x) + 3);
        bool covered = false;
        for (auto k = kept.lower_bound(Point<int, 2>(fromX, std::numeric_limits<int>::min()));
             k != kept.end() && k->x <= toX && !covered; ++k)
            covered =
                floor4(k->x) <= p.x && p.x < ceil4(k->x + width) && floor4(k->y) <= p.y && p.y < ceil4(k->y + height);
        if (!covered)
            kept.insert(p);
    }
    // The set holds the points by x then y, so the sort below is needed to restore the processor's
    // own order.
    if (kept.size() < locations.size())
        locations.assign(kept.begin(), kept.end());
    std::sort(locations.begin(), locations.end(), Ombrin::sortPoints);
}

void OmbrinSpriteProcessor::removeDuplicates(std::vector<Ombrin::LineToDraw>& lines) {
    // std::unique compares neighbours only, so lines with the same ends have to be brought
    // together first.
    std::sort(lines.begin(), lines.end(), Ombrin::sortLinesToDraw);
    const auto same = [](const Ombrin::LineToDraw& a, const Ombrin::LineToDraw& b) {
        // The colour is not compared, so of two lines with the same ends but different colours one
        // remains. Ends given in reverse order match only after normalizeLines.
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    };
    lines.erase(std::unique(lines.begin(), lines.end(), same), lines.end());
}

void OmbrinSpriteProcessor::normalizeLines(std::vector<Ombrin::LineToDraw>& lines) {
    for (Ombrin::LineToDraw& line : lines) {
        // Both ends are read before either is written, as assigning left first would lose the
        // value right may need. A horizontal line from (10,5) to (2,5) becomes (2,5) to (10,5).
        const int left = std::min(line.left, line.right), right = std::max(line.left, line.right);
        const int top = std::min(line.top, line.bottom), bottom = std::max(line.top, line.bottom);
        line.left = left;
        line.right = right;
        line.top = top;
        line.bottom = bottom;
    }
}

void OmbrinSpriteProcessor::sortLines(std::vector<Ombrin::LineToDraw>& lines) {
    std::sort(lines.begin(), lines.end(), Ombrin::sortLinesToDraw);
}

void OmbrinSpriteProcessor::sortSprites(std::vector<Ombrin::SpriteToDraw>& sprites) {
    // std::sort is not stable, so sprites that compare equal may change places.
    std::sort(sprites.begin(), sprites.end(), Ombrin::sortSpritesToDraw);
}
