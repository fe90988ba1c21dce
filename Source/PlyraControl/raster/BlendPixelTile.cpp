/*
 * Builds one square tile of blend pixels from the blender's region tests, smooths the weights
 * where regions overlap, and splits the tile into four at twice the resolution. Pixels live in one
 * block, and a grid of pointers with a one-pixel ring around it says which of them exist, so a
 * null entry means that no region covers the spot. The ring has to be filled from the neighbouring
 * tiles before averaging or splitting, as both read past the tile's edge. Averages go to a second
 * block and are copied back in a separate pass, and the pixel counts decide whether a tile takes
 * part in smoothing.
 */
#include "PlyraControl/raster/BlendPixelTile.h"

#include "PlyraControl/raster/BlendPixel.h"
#include "PlyraControl/raster/RasterBlender2.h"
#include "Common/Prefetch.h"

namespace {

constexpr std::size_t kBlockPixels = static_cast<std::size_t>(BlendPixelTile::kSize) * BlendPixelTile::kSize;

}  // namespace

BlendPixelTile::BlendPixelTile(RasterBlender2* blender, Point<int, 2> position, bool resampleOnSplit,
                               std::unique_ptr<BlendPixel[]> block)
    : m_own(std::move(block)), m_position(position), m_blender(blender), m_resampleOnSplit(resampleOnSplit) {
    // A given block keeps its old pixels: resetting them would write every line of it once more
    // before the fill writes the pixels it places.
    if (!m_own)
        m_own = std::make_unique<BlendPixel[]>(kBlockPixels);
}

BlendPixelTile::~BlendPixelTile() = default;

// Hands the block to the caller and leaves an empty tile. The grid is cleared first because its
// entries point into that block; a later slot() call makes a new one.
std::unique_ptr<BlendPixel[]> BlendPixelTile::takeBlock() {
    m_pixels.fill(nullptr);
    m_numBlendPixels = 0;
    m_numBlendedBlendPixels = 0;
    return std::move(m_own);
}

// The pixel returned may still hold weights from an earlier use of the block. It has to be reset
// or overwritten, and getPixel does not find it until place() enters it in the grid.
BlendPixel& BlendPixelTile::slot(int x, int y) {
    if (!m_own)
        m_own = std::make_unique<BlendPixel[]>(kBlockPixels);
    return m_own[static_cast<std::size_t>(blockIndex(x, y))];
}

void BlendPixelTile::place(int x, int y) {
    m_pixels[static_cast<std::size_t>(gridIndex(x, y))] = &m_own[static_cast<std::size_t>(blockIndex(x, y))];
}

// An average with no channels has not been computed yet, so it is reported as null and not as a
// black pixel.
const BlendPixel* BlendPixelTile::madeAverage(int x, int y) const {
    if (!m_averaged)
        return nullptr;
    const BlendPixel& averaged = m_averaged[static_cast<std::size_t>(blockIndex(x, y))];
    return averaged.getNumChannels() > 0 ? &averaged : nullptr;
}

bool BlendPixelTile::covers(int pixelIndex, int region) const {
    if (m_blender->isInRegion(pixelIndex, region))
        return true;
    return m_blender->supportsUndershootCompensation() && m_blender->isInUndershootRegion(pixelIndex, region);
}

void BlendPixelTile::initializePixels() {
    initializeColumns(0, kSize);
    countBlendPixels();
}

// Handles columns x0 to x1 - 1 and leaves the counts alone; they have to be taken once all columns
// are filled.
void BlendPixelTile::initializeColumns(int x0, int x1) {
    const int regions = m_blender->numRegions();
    if (regions <= 0)
        return;
    const int width = m_blender->getHorizResolution();
    for (int x = x0; x < x1; ++x) {
        for (int y = 0; y < kSize; ++y) {
            const int index = (x + kSize * m_position.x) + (y + kSize * m_position.y) * width;
            BlendPixel* made = nullptr;
            for (int r = 0; r < regions; ++r) {
                if (!covers(index, r))
                    continue;
                if (!made) {
                    // Reset at the first covering region only, so uncovered pixels are not
                    // written. The reset also clears an old stacked-only mark, which
                    // calculateIsStackedOnly never does.
                    made = &slot(x, y);
                    made->reset(regions);
                }
                made->setvalue(r, 1.0 / m_blender->getStackHeight(r));
            }
            if (made) {
                // Must precede normalize(): afterwards every sum is 1, and any overlap of regions
                // would pass for a stack.
                made->calculateIsStackedOnly();
                made->normalize();
                place(x, y);
            }
        }
    }
}

// Neighbours must have placed their pixels by now. Corners are reached through the left and right
// tiles, so without a left tile both left corners keep what they held.
void BlendPixelTile::fillNeighborsEdges() {
    for (int y = 0; y < kSize; ++y) {
        if (m_left)
            setRingPixel(-1, y, m_left->getPixel(kSize - 1, y));
        if (m_right)
            setRingPixel(kSize, y, m_right->getPixel(0, y));
    }
    for (int x = 0; x < kSize; ++x) {
        if (m_up)
            setRingPixel(x, -1, m_up->getPixel(x, kSize - 1));
        if (m_down)
            setRingPixel(x, kSize, m_down->getPixel(x, 0));
    }
    if (m_left && m_left->getUpTile())
        setRingPixel(-1, -1, m_left->getUpTile()->getPixel(kSize - 1, kSize - 1));
    if (m_left && m_left->getDownTile())
        setRingPixel(-1, kSize, m_left->getDownTile()->getPixel(kSize - 1, 0));
    if (m_right && m_right->getUpTile())
        setRingPixel(kSize, -1, m_right->getUpTile()->getPixel(0, kSize - 1));
    if (m_right && m_right->getDownTile())
        setRingPixel(kSize, kSize, m_right->getDownTile()->getPixel(0, 0));
}

// averagePixel writes to this buffer without testing it, so this has to run first, and after the
// blended pixels have been counted.
void BlendPixelTile::prepareAveraging() {
    if (!hasNoBlendedBlendPixels() && !m_averaged)
        m_averaged = std::make_unique<BlendPixel[]>(kBlockPixels);
}

void BlendPixelTile::averagePixels() {
    if (hasNoBlendedBlendPixels())
        return;
    prepareAveraging();
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y)
            averagePixel(x, y);
}

void BlendPixelTile::averagePixel(int x, int y) {
    const BlendPixel* centre = getPixel(x, y);
    if (!centre || !centre->bInBlend())
        return;
    const int regions = m_blender->numRegions();
    BlendPixel& averaged = m_averaged[static_cast<std::size_t>(blockIndex(x, y))];
    if (averaged.getNumChannels() == 0)
        averaged.reset(regions);  // made on first use, as a BlendPixel(regions)
    averaged.ClearValues();
    // Sums the 3 x 3 neighbourhood, centre included; missing pixels add nothing. The tile's own
    // weights stay untouched, so each average is built from the values before the pass.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            averaged.addin(getPixel(x + dx, y + dy));
    m_blender->postAveragingStep(x + kSize * m_position.x, y + kSize * m_position.y, &averaged);
    // A region that the centre lacks is removed, so smoothing never spreads a region beyond its
    // own pixels. With four neighbours at (1, 0) and five pixels at (0.5, 0.5), the sum (6.5, 2.5)
    // normalises to about (0.72, 0.28).
    for (int r = 0; r < regions; ++r)
        if (centre->getvalue(r) == 0.0)
            averaged.setvalue(r, 0.0);
    averaged.normalize();
}

double BlendPixelTile::copyAveragedPixels() {
    if (hasNoBlendedBlendPixels())
        return 0.0;
    double change = 0.0;
    for (int x = 0; x < kSize; ++x) {
        for (int y = 0; y < kSize; ++y) {
            BlendPixel* pixel = getPixel(x, y);
            if (!pixel || !pixel->bInBlend())
                continue;
            const BlendPixel* averaged = madeAverage(x, y);
            if (!averaged)
                continue;  // averagePixels has not run since the pixel was made
            // Measured before the copy overwrites the old weights; the total tells the caller how
            // much this pass changed the tile.
            change += pixel->difference(averaged);
            pixel->copy(averaged);
        }
    }
    return change;
}

double BlendPixelTile::copyAveragedPixel(int x, int y, int factor) {
    BlendPixel* pixel = getPixel(x, y);
    if (!pixel || !pixel->bInBlend())
        return 0.0;
    double change = 0.0;
    if (const BlendPixel* averaged = madeAverage(x, y)) {
        change = pixel->difference(averaged);
        pixel->copy(averaged);
    }
    // Tested again because the copied average may have a single weight left. The smooth sum is
    // derived from the weights, so it is renewed after the copy.
    if (pixel->bInBlend())
        pixel->calculateSmoothSum(factor);
    return change;
}

void BlendPixelTile::calculatePixelSmoothSum(int factor) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (BlendPixel* pixel = getPixel(x, y))
                pixel->calculateSmoothSum(factor);
}

void BlendPixelTile::calculateColumnsSmoothSum(int factor, int x0, int x1) {
    for (int x = x0; x < x1; ++x)
        for (int y = 0; y < kSize; ++y)
            if (BlendPixel* pixel = getPixel(x, y))
                pixel->calculateSmoothSum(factor);
}

void BlendPixelTile::calculateBlendedPixelSmoothSum(int factor) {
    if (hasNoBlendedBlendPixels())
        return;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (BlendPixel* pixel = getPixel(x, y); pixel && pixel->bInBlend())
                pixel->calculateSmoothSum(factor);
}

void BlendPixelTile::countBlendPixels() {
    takeCounts(countColumns(0, kSize));
}

// Changes nothing, so ranges of columns can be counted separately and their sums given to
// takeCounts.
BlendPixelTile::ColumnCounts BlendPixelTile::countColumns(int x0, int x1) const {
    ColumnCounts counts;
    for (int x = x0; x < x1; ++x) {
        for (int y = 0; y < kSize; ++y) {
            const BlendPixel* pixel = getPixel(x, y);
            if (!pixel)
                continue;
            ++counts.pixels;
            if (pixel->bInBlend())
                ++counts.blended;
        }
    }
    return counts;
}

// Expects the totals of the whole tile. A zero count frees the block, which would leave the grid
// pointing at freed pixels if a partial count were passed.
void BlendPixelTile::takeCounts(const ColumnCounts& counts) {
    m_numBlendPixels = counts.pixels;
    m_numBlendedBlendPixels = counts.blended;
    if (m_numBlendPixels == 0)
        m_own.reset();  // nothing points into it
}

// X and Y count new pixels from this tile's corner, 0 to 2 x kSize - 1. Parents are read from
// index -1 to kSize, hence the need for a filled ring. On false, nothing has been written to the
// pixel.
bool BlendPixelTile::splitPixel(int X, int Y, BlendPixel& pixel) const {
    // Pixel u is the canvas sample at u / width (so the mode blenders' region tests and the readout
    // take it): the new pixel 2u lies on the old pixel u and 2u + 1 midway between u and u + 1, and
    // a mirror of the canvas (u to width - u) maps even positions to even ones.
    const bool xOdd = X % 2 != 0;
    const bool yOdd = Y % 2 != 0;
    if (!xOdd && !yOdd) {
        const BlendPixel* parent = getPixel(X / 2, Y / 2);
        if (!parent)
            return false;
        pixel.copy(parent);
        return true;
    }

    const int regions = m_blender->numRegions();
    // The position is in new pixels, so the blender must already report the doubled width here.
    const int index = (X + 2 * kSize * m_position.x) + (Y + 2 * kSize * m_position.y) * m_blender->getHorizResolution();
    bool made = false;
    for (int r = 0; r < regions; ++r) {
        bool covered;
        if (m_resampleOnSplit) {
            covered = m_blender->isInRegion(index, r);
        } else {
            // The parents at the even positions of the 5 x 5 neighbourhood vote.
            int votes = 0;
            int voters = 0;
            for (int b = Y - 2; b <= Y + 2; ++b) {
                if (b % 2 != 0)
                    continue;
                for (int a = X - 2; a <= X + 2; ++a) {
                    if (a % 2 != 0)
                        continue;
                    // A missing parent still counts as a voter, so it prevents a unanimous yes. At
                    // X = 3, Y = 3 there are four voters, the parents (1, 1), (2, 1), (1, 2) and
                    // (2, 2); at X = 4, Y = 3 there are six.
                    ++voters;
                    const BlendPixel* parent = getPixel(a / 2, b / 2);
                    if (parent && parent->getvalue(r) > 0.0)
                        ++votes;
                }
            }
            // A unanimous vote settles the matter without a region test; only a divided one, near
            // a region's border, asks the blender.
            if (votes == voters)
                covered = true;
            else if (votes == 0)
                covered = false;
            else
                covered = covers(index, r);
        }
        if (!covered)
            continue;
        if (!made) {
            pixel.reset(regions);
            made = true;
        }
        pixel.setvalue(r, 1.0 / m_blender->getStackHeight(r));
    }
    if (!made)
        return false;

    pixel.calculateIsStackedOnly();
    if (!pixel.bInBlend()) {
        // Normalised as a freshly initialised pixel is: a stack or a single region reads the same
        // weights at odd positions as at the even ones copied from the parents (a lone region of
        // a stack of two 1, not 1/2 beside the copied 1).
        pixel.normalize();
        return true;
    }
    // Starts a blended pixel from its two or four nearest parents instead of equal shares, which
    // keeps the smoothing already done. At X = 5, Y = 4 the parents are (2, 2) and (3, 2); weights
    // (0.6, 0.4) and (0.8, 0.2) give (0.7, 0.3).
    BlendPixel neighbours(regions);
    if (xOdd && !yOdd) {
        neighbours.addin(getPixel((X - 1) / 2, Y / 2));
        neighbours.addin(getPixel((X + 1) / 2, Y / 2));
    } else if (!xOdd && yOdd) {
        neighbours.addin(getPixel(X / 2, (Y - 1) / 2));
        neighbours.addin(getPixel(X / 2, (Y + 1) / 2));
    } else {
        neighbours.addin(getPixel((X - 1) / 2, (Y - 1) / 2));
        neighbours.addin(getPixel((X + 1) / 2, (Y - 1) / 2));
        neighbours.addin(getPixel((X - 1) / 2, (Y + 1) / 2));
        neighbours.addin(getPixel((X + 1) / 2, (Y + 1) / 2));
    }
    // Keeps the parents' weights only for regions that cover this pixel. Parents (1, 0, 0) and (0,
    // 0.5, 0.5) on a pixel of regions 0 and 1 leave (1, 0.5, 0), normalised to (2/3, 1/3, 0).
    for (int r = 0; r < regions; ++r)
        if (pixel.getvalue(r) == 0.0)
            neighbours.setvalue(r, 0.0);
    if (neighbours.sum() == 0.0) {
        // No parent shares the pixel's regions: keep the covering weights rather than a pixel
        // that reads black for every region it covers and, with no weight left, is never
        // averaged again.
        pixel.normalize();
        return true;
    }
    neighbours.normalize();
    pixel.copy(&neighbours);
    return true;
}

std::array<std::unique_ptr<BlendPixelTile>, 4> BlendPixelTile::split() const {
    std::array<std::unique_ptr<BlendPixelTile>, 4> children;
    for (int k = 0; k < 4; ++k)
        children[static_cast<std::size_t>(k)] = makeChild(k);
    for (int k = 0; k < 4; ++k) {
        BlendPixelTile& child = *children[static_cast<std::size_t>(k)];
        splitColumns(child, k, 0, kSize);
        child.countBlendPixels();
    }
    return children;
}

// Bit 0 of k selects the right half and bit 1 the lower half: child 2 of the tile at (3, 5) lies
// at (6, 11).
std::unique_ptr<BlendPixelTile> BlendPixelTile::makeChild(int k, std::unique_ptr<BlendPixel[]> block) const {
    const Point<int, 2> position(2 * m_position.x + (k & 1), 2 * m_position.y + (k >> 1));
    return std::make_unique<BlendPixelTile>(m_blender, position, m_resampleOnSplit, std::move(block));
}

// Reads this tile and writes only the given columns of the child. The child's counts are not
// updated, so they have to be taken after its last column.
void BlendPixelTile::splitColumns(BlendPixelTile& child, int k, int x0, int x1, bool prefetch) const {
    const int offsetX = kSize * (k & 1);
    const int offsetY = kSize * (k >> 1);
    // The pixels of the columns lie one after the other in the child's block: the one this many
    // ahead is asked for, within the columns (the next columns are another task's).
    constexpr int kAhead = 8;
    // One past the last pixel of column x1 - 1, as each column is contiguous in the block.
    const int end = blockIndex(x1, 0);
    for (int x = x0; x < x1; ++x) {
        for (int y = 0; y < kSize; ++y) {
            BlendPixel& pixel = child.slot(x, y);
            if (prefetch && blockIndex(x, y) + kAhead < end)
                Common::prefetchForWrite(&pixel + kAhead);
            if (splitPixel(x + offsetX, y + offsetY, pixel))
                child.place(x, y);
        }
    }
}

// The same split with raw pointers, following makeChild's numbering from 0 to 3.
void BlendPixelTile::split(BlendPixelTile** topLeft, BlendPixelTile** topRight, BlendPixelTile** bottomLeft,
                           BlendPixelTile** bottomRight) const {
    std::array<std::unique_ptr<BlendPixelTile>, 4> children = split();
    *topLeft = children[0].release();  // the caller owns the four tiles
    *topRight = children[1].release();
    *bottomLeft = children[2].release();
    *bottomRight = children[3].release();
}
