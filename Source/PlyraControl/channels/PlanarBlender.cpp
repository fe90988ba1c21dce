/*
 * Places the configuration's sets as cells on one flat canvas, decides which sets cover a canvas
 * point, and hands out their weights. initialize() copies each set's cell, resolution, warp proxy
 * and mask proxy into vectors that share one index, the region number; the region tests read those
 * vectors. A test goes from canvas share to cell share to projector pixel, then through the warp
 * and the mask. Weights are read the other way round, from a position inside a cell to canvas
 * pixels, either singly or through an image adapter that borrows the blender.
 */
#include "PlyraControl/channels/PlanarBlender.h"

#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Transforms/VectorField.h"
#include "Common/Numbers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

log4cxx::LoggerPtr PlanarBlender::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.PlanarBlender");

namespace {

constexpr double kStackTolerance = 1e-4;

// The tolerance applies to each edge separately and is a share of the canvas, not pixels. A
// mirrored cell, with left and right exchanged, does not match its unmirrored twin.
bool sameCell(const PlanarBlendPosition& a, const PlanarBlendPosition& b) {
    return std::fabs(a.left - b.left) <= kStackTolerance && std::fabs(a.top - b.top) <= kStackTolerance &&
           std::fabs(a.right - b.right) <= kStackTolerance && std::fabs(a.bottom - b.bottom) <= kStackTolerance;
}

// One set as the canvas size sees it: the cell trimmed by the sets before it, the cell as
// configured, and the set's resolution.
struct CanvasEntry {
    PlanarBlendPosition working;
    PlanarBlendPosition configured;
    Point<int, 2> resolution;
};

// Sorts by the start of the working interval (exchange sort: the order of equal starts is the
// one the canvas size has always had), then trims every later interval by the earlier ones.
// `start` and `end` pick the axis.
void trimAxis(std::vector<CanvasEntry>& entries, double PlanarBlendPosition::*start, double PlanarBlendPosition::*end) {
    // Swapping moves whole entries, so an entry keeps its resolution and its other axis, and the
    // function can run once per axis on the same vector.
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if (entries[j].working.*start < entries[i].working.*start)
                std::swap(entries[i], entries[j]);
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
            const PlanarBlendPosition& p = entries[i].working;
            PlanarBlendPosition& c = entries[j].working;
            // An interval already trimmed to nothing neither trims others nor is trimmed again.
            if (p.*end == p.*start || c.*end == c.*start)
                continue;
            if (PlanarBlender::inBetweenEq(c.*start, p.*start, p.*end)) {
                if (PlanarBlender::inBetweenEq(c.*end, p.*start, p.*end)) {
                    // An interval wholly covered by an earlier one collapses to zero length and
                    // adds nothing to the canvas size. This is how stacked sets, and sets sharing
                    // a column or row, are counted once.
                    c.*start = p.*end;
                    c.*end = p.*end;
                } else if (p.*end < c.*end) {
                    // Partial overlap: after [0, 0.6], the interval [0.4, 1] becomes [0.6, 1].
                    c.*start = p.*end;
                }
            } else if (PlanarBlender::inBetweenEq(c.*end, p.*start, p.*end) && p.*start < c.*start) {
                // For mirrored cells, which run from a larger start to a smaller end: after 0.5 to
                // 0, the interval 1 to 0.4 becomes 1 to 0.5.
                c.*end = p.*start;
            }
        }
    }
}

}  // namespace

PlanarBlender::PlanarBlender(PlyraControl::Configuration* configuration) : m_configuration(configuration) {
    initialize();
}

PlanarBlender::~PlanarBlender() {
    // The proxies go before the canvas; the base destructor deletes the tiles.
    PlanarBlender::clear();
}

// The vectors are emptied together because one region number indexes all of them; emptying only
// some would pair a cell with another set's warp or mask.
void PlanarBlender::clear() {
    m_forwardMapProxies.clear();
    m_blendMaskProxies.clear();
    m_resolutions.clear();
    m_planarBlendPositions.clear();
    m_regionByUID.clear();
    m_numRegions = 0;
    RasterBlender2::clear();
}

// Order matters: the old regions go first, and the raster canvas is built last because the region
// tests need the cells, proxies and undershoot shares filled in before it.
void PlanarBlender::initialize() {
    clear();
    if (m_configuration) {
        for (const auto& [uid, set] : m_configuration->getSets()) {
            // A null set takes no region number, so numbers run without gaps and can differ from a
            // set's place in the configuration. Every other set must have a blend and a forward
            // map, as both are dereferenced unchecked.
            if (!set)
                continue;
            const int region = m_numRegions;
            m_resolutions.push_back(set->getResolution());
            m_planarBlendPositions.push_back(set->getBlend()->getPlanarBlendPosition());
            m_forwardMapProxies.push_back(set->getForwardMap()->createProxy("", false, false));
            m_regionByUID[set->getUID()] = region;
            const Mask* mask = set->getBlendMask();
            // A set without a mask still gets a null entry, which keeps this vector in step with
            // the others.
            m_blendMaskProxies.push_back(mask ? mask->createProxy("") : nullptr);
            ++m_numRegions;
        }
        takeSettingsOf(*m_configuration);
    }
    // Stored once because working out a share walks all sets, while isInUndershootRegion is asked
    // pixel by pixel.
    m_horizUndershootPct = getHorizBlendUndershootPct();
    m_vertUndershootPct = getVertBlendUndershootPct();
    calculateStackHeightForRegions();
    RasterBlender2::initialize();
}

void PlanarBlender::calculateStackHeightForRegions() {
    m_stackHeight.clear();
    const int count = static_cast<int>(m_planarBlendPositions.size());
    // Each region counts itself, so the height is at least 1. Matching is not transitive: left
    // edges at 0, 0.00009 and 0.00018, with the other edges equal, give heights 2, 3 and 2.
    for (int a = 0; a < count; ++a) {
        int height = 1;
        for (int b = 0; b < count; ++b)
            if (b != a && sameCell(m_planarBlendPositions[std::size_t(a)], m_planarBlendPositions[std::size_t(b)]))
                ++height;
        m_stackHeight[a] = height;
    }
}

int PlanarBlender::getStackHeightFromDuplicateChannelExtent(int region) const {
    const auto it = m_stackHeight.find(region);
    if (it != m_stackHeight.end())
        return it->second;
    // An unknown region is logged and then treated as unstacked.
    LOG4CXX_ERROR(log, "getStackHeightFromDuplicateChannelExtent( " + std::to_string(region) + " ) " +
                           " did not find the region; m_stackHeight.size() = " + std::to_string(m_stackHeight.size()));
    return 1;
}

// Takes the bounds in either order, so mirrored cells work, and includes both ends, so a point on
// a shared edge lies in both neighbours. A NaN value is in no interval.
bool PlanarBlender::inBetweenEq(double value, double a, double b) {
    return a <= b ? (value >= a && value <= b) : (value >= b && value <= a);
}

Point<double, 2> PlanarBlender::getPosition(int pixelIndex) const {
    return {static_cast<double>(pixelIndex % m_horizResolution), static_cast<double>(pixelIndex / m_horizResolution)};
}

// x and y are shares of the canvas, not pixels. The cell test comes first and spares the warp
// lookup for points outside the cell.
bool PlanarBlender::isInRegion(double x, double y, int region) const {
    if (region < 0 || region >= static_cast<int>(m_planarBlendPositions.size())) {
        LOG4CXX_ERROR(log, "isInRegion( " + Common::numberToString(x) + ", " + Common::numberToString(y) + ", " +
                               std::to_string(region) + " ) " +
                               " Region is out of bounds; m_planarBlendPositions.size() = " +
                               std::to_string(m_planarBlendPositions.size()));
        return false;
    }
    const std::size_t r = static_cast<std::size_t>(region);
    const PlanarBlendPosition& p = m_planarBlendPositions[r];
    if (!inBetweenEq(x, p.left, p.right) || !inBetweenEq(y, p.top, p.bottom))
        return false;
    // The share of the way across the cell. Signed differences also serve mirrored cells: x = 0.75
    // in 0.5 to 1 or in 1 to 0.5 gives 0.5, which is pixel 960 of 1920. A cell without extent uses
    // 0 to avoid dividing zero by zero.
    const double fx = p.right == p.left ? 0.0 : (x - p.left) / (p.right - p.left);
    const double fy = p.bottom == p.top ? 0.0 : (y - p.top) / (p.bottom - p.top);
    const Point<int, 2> resolution = m_resolutions[r];
    const float px = static_cast<float>(resolution.x * fx);
    const float py = static_cast<float>(resolution.y * fy);
    const Halvane::Transforms::VectorField* field = m_forwardMapProxies[r]->getForwardMap();
    const float u = field->mapX(px, py);
    const float v = field->mapY(px, py);
    // A warp that cannot map the point (NaN) does not cover it.
    if (!std::isfinite(u) || !std::isfinite(v))
        return false;
    // The lower border allows a small tolerance, while the upper one is exclusive: at resolution
    // 1920, u = 1920 is already outside.
    if (u < -BLEND_BORDER_EPSILON || u >= static_cast<double>(resolution.x) || v < -BLEND_BORDER_EPSILON ||
        v >= static_cast<double>(resolution.y))
        return false;
    // The mask is sampled at the warped position, not at the unwarped px and py.
    return !isBlendMasked(u, v, region);
}

// Uses the pixel's corner, not its middle, so shares start at 0 and stay below 1. On a canvas 1000
// wide, index 2345 is column 345 of row 2, giving x = 0.345.
bool PlanarBlender::isInRegion(int pixelIndex, int region) const {
    const Point<double, 2> pixel = getPosition(pixelIndex);
    return isInRegion(pixel.x / m_horizResolution, pixel.y / m_vertResolution, region);
}

bool PlanarBlender::isBlendMasked(float x, float y, int region) const {
    const BlendProxy* proxy = m_blendMaskProxies.at(static_cast<std::size_t>(region)).get();
    const GrayscaleImage* image = proxy ? proxy->getImage() : nullptr;
    // Without a mask image nothing is masked. A value of exactly 0.5 counts as unmasked.
    return image && image->getValue(x, y) < 0.5f;
}

bool PlanarBlender::getPlanarBlendExtent(PlanarBlendPosition& extent) const {
    // With no regions the caller's extent is left untouched; isInUndershootRegion relies on this
    // to keep its default of the whole canvas.
    if (m_planarBlendPositions.empty())
        return false;
    PlanarBlendPosition e = m_planarBlendPositions.front();
    for (const PlanarBlendPosition& p : m_planarBlendPositions) {
        e.left = std::min(e.left, p.left);
        e.top = std::min(e.top, p.top);
        e.right = std::max(e.right, p.right);
        e.bottom = std::max(e.bottom, p.bottom);
    }
    extent = e;
    return true;
}

double PlanarBlender::undershootPct(int canvasSize) const {
    if (!m_configuration || !m_configuration->getUseBlendUndershootCompensation() || canvasSize <= 0)
        return 0.0;
    // Turns a compensation in pixels into a share of the canvas: 20 on a canvas 2000 wide gives
    // 0.01. The cast keeps the division in floating point.
    return static_cast<double>(m_configuration->getBlendUndershootCompensation()) / canvasSize;
}

double PlanarBlender::getHorizBlendUndershootPct() const {
    if (!m_configuration || !m_configuration->getUseBlendUndershootCompensation())
        return 0.0;
    int width = 0;
    int height = 0;
    // The size is worked out from the configuration rather than read from m_horizResolution,
    // because initialize() asks for this share before it builds the canvas.
    getCanvasWidthAndHeight(m_configuration, width, height);
    return undershootPct(width);
}

double PlanarBlender::getVertBlendUndershootPct() const {
    if (!m_configuration || !m_configuration->getUseBlendUndershootCompensation())
        return 0.0;
    int width = 0;
    int height = 0;
    getCanvasWidthAndHeight(m_configuration, width, height);
    return undershootPct(height);
}

bool PlanarBlender::isInUndershootRegion(int pixelIndex, int region) const {
    const double h = m_horizUndershootPct;
    const double v = m_vertUndershootPct;
    // A zero share on either axis turns the test off for both.
    if (h == 0.0 || v == 0.0)
        return false;
    const Point<double, 2> pixel = getPosition(pixelIndex);
    const double x = pixel.x / m_horizResolution;
    const double y = pixel.y / m_vertResolution;
    if (region < 0 || region >= static_cast<int>(m_planarBlendPositions.size()))
        return false;
    const PlanarBlendPosition& cell = m_planarBlendPositions[static_cast<std::size_t>(region)];
    if (!inBetweenEq(x, cell.left, cell.right) || !inBetweenEq(y, cell.top, cell.bottom))
        return false;

    PlanarBlendPosition e;  // (0, 0, 1, 1)
    // The inner lines lie one undershoot share inside the outline of all cells together, not
    // inside this region's own cell.
    getPlanarBlendExtent(e);
    const bool leftToRight = !(e.left > e.right);
    const double innerLeft = leftToRight ? e.left + h : e.left - h;
    const double innerRight = leftToRight ? e.right - h : e.right + h;
    const bool topToBottom = !(e.top > e.bottom);
    const double innerTop = topToBottom ? e.top + v : e.top - v;
    const double innerBottom = topToBottom ? e.bottom - v : e.bottom + v;

    // A pixel in a border band is judged by the point on the band's inner line. With an extent of
    // 0 to 1 and h = 0.01, x = 0.004 is tested at x = 0.01, so the pixel counts when the region
    // covers the canvas just inside the band.
    bool inHorizontalBand = false;
    double bandX = x;
    if (x >= 0.0 && x < innerLeft) {
        bandX = innerLeft;
        inHorizontalBand = true;
    } else if (x >= innerRight && x <= 1.0) {
        bandX = innerRight;
        inHorizontalBand = true;
    }
    // A corner pixel is moved on both axes. A pixel in neither band is rejected before the
    // costlier region test.
    double bandY = y;
    if (y >= 0.0 && y < innerTop)
        bandY = innerTop;
    else if (y >= innerBottom && y <= 1.0)
        bandY = innerBottom;
    else if (!inHorizontalBand)
        return false;
    return isInRegion(bandX, bandY, region);
}

// Adds up the pixels each set contributes after overlaps are trimmed away. A configuration without
// usable sets still returns true, with both sizes 0, so callers must check the sizes too.
bool PlanarBlender::getCanvasWidthAndHeight(PlyraControl::Configuration* configuration, int& width, int& height) {
    width = 0;
    height = 0;
    if (!configuration)
        return false;
    std::vector<CanvasEntry> entries;
    for (const auto& [uid, set] : configuration->getSets()) {
        if (!set)
            continue;
        const PlanarBlendPosition& cell = set->getBlend()->getPlanarBlendPosition();
        entries.push_back({cell, cell, set->getResolution()});
    }
    trimAxis(entries, &PlanarBlendPosition::left, &PlanarBlendPosition::right);
    trimAxis(entries, &PlanarBlendPosition::top, &PlanarBlendPosition::bottom);
    // A set contributes its resolution times the part of its cell that is left. Two 1920-wide sets
    // at 0 to 0.6 and 0.4 to 1 give 1920 + 1920 * 0.4 / 0.6 = 3200. Each contribution is rounded
    // on its own, and collapsed or empty cells are skipped, which also avoids a division by zero.
    for (const CanvasEntry& entry : entries) {
        const double workingWidth = std::fabs(entry.working.right - entry.working.left);
        const double configuredWidth = std::fabs(entry.configured.right - entry.configured.left);
        if (workingWidth != 0.0 && configuredWidth != 0.0)
            width += static_cast<int>(entry.resolution.x * workingWidth / configuredWidth + 0.5);
        const double workingHeight = std::fabs(entry.working.bottom - entry.working.top);
        const double configuredHeight = std::fabs(entry.configured.bottom - entry.configured.top);
        if (workingHeight != 0.0 && configuredHeight != 0.0)
            height += static_cast<int>(entry.resolution.y * workingHeight / configuredHeight + 0.5);
    }
    return true;
}

double PlanarBlender::calculateAspectRatio() const {
    int width = 0;
    int height = 0;
    // The sizes are tested as well as the result, since an empty configuration succeeds with a
    // height of 0.
    if (getCanvasWidthAndHeight(m_configuration, width, height) && width > 0 && height > 0)
        return static_cast<double>(width) / height;
    LOG4CXX_WARN(log, "getCanvasWidthAndHeight failed, using aspect ratio of 1:1");
    return 1.0;
}

double PlanarBlender::getBlendLocal(double x, double y, int region) const {
    if (region < 0 || region >= static_cast<int>(m_planarBlendPositions.size()))
        return 1.0;
    const PlanarBlendPosition& p = m_planarBlendPositions[static_cast<std::size_t>(region)];
    return getBlendXY(m_horizResolution * ((1.0 - x) * p.left + x * p.right),
                      ((1.0 - y) * p.top + y * p.bottom) * m_vertResolution, region);
}

std::unique_ptr<GrayscaleImage> PlanarBlender::getImageAdapter(const PlyraProjectorUID& uid, int width,
                                                               int height) const {
    // An unknown projector gives a null pointer, whereas the overload taking a region number
    // returns an adapter even for a bad number, and that adapter answers 1 everywhere.
    const auto it = m_regionByUID.find(uid);
    if (it == m_regionByUID.end())
        return nullptr;
    return getImageAdapter(it->second, width, height);
}

// The adapter keeps a plain pointer to this blender and a region number, so the blender must
// outlive it, and adapters should be made afresh after initialize() renumbers the regions.
std::unique_ptr<GrayscaleImage> PlanarBlender::getImageAdapter(int region, int width, int height) const {
    return std::make_unique<PlanarBlendImageAdapter>(this, region, width, height);
}

// Validity is settled here once, with the null test ahead of the call on the blender. Width and
// height must not be zero, as their reciprocals scale each lookup: x = 960 in an image 1920 wide
// becomes 0.5.
PlanarBlender::PlanarBlendImageAdapter::PlanarBlendImageAdapter(const PlanarBlender* blender, int region, int width,
                                                                int height)
    : NonIterativeImage(width, height), m_blender(blender),
      m_valid(blender && region >= 0 && region < blender->numRegions()), m_region(region), m_width(width),
      m_height(height), m_inverseWidth(1.0 / width), m_inverseHeight(1.0 / height) {}

PlanarBlender::PlanarBlendImageAdapter::~PlanarBlendImageAdapter() = default;

float PlanarBlender::PlanarBlendImageAdapter::getLatticeValue(float x, float y) const {
    if (!m_valid)
        return 1.0f;
    return static_cast<float>(m_blender->getBlendLocal(x * m_inverseWidth, y * m_inverseHeight, m_region));
}

void PlanarBlender::PlanarBlendImageAdapter::getLatticeValues(const Point<float, 2>* points, int count,
                                                              float* values) const {
    if (!m_valid) {
        // A negative count is raised to 0 so that the filled range stays valid; the loop further
        // down simply does not run for such a count.
        std::fill(values, values + std::max(count, 0), 1.0f);
        return;
    }
    // getBlendLocal's arithmetic, a run at a time.
    const PlanarBlendPosition& p = m_blender->m_planarBlendPositions[static_cast<std::size_t>(m_region)];
    const double width = m_blender->m_horizResolution;
    const double height = m_blender->m_vertResolution;
    // Fixed buffers on the stack avoid an allocation per call. A count of 600 is handled as runs
    // of 256, 256 and 88.
    constexpr int kRun = 256;
    double xs[kRun];
    double ys[kRun];
    double weights[kRun];
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(kRun, count - first);
        for (int i = 0; i < run; ++i) {
            const double x = points[first + i].x * m_inverseWidth;
            const double y = points[first + i].y * m_inverseHeight;
            // Keep these expressions in step with getBlendLocal, or single and batch lookups of
            // the same point would read different canvas positions.
            xs[i] = width * ((1.0 - x) * p.left + x * p.right);
            ys[i] = ((1.0 - y) * p.top + y * p.bottom) * height;
        }
        m_blender->getBlendXYMany(xs, ys, run, m_region, weights);
        for (int i = 0; i < run; ++i)
            values[first + i] = static_cast<float>(weights[i]);
    }
}
