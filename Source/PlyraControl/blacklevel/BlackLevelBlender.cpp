/*
 * Computes, per projector, the light to add to each pixel so that dark areas look evenly bright
 * however many projectors cover them. Construction traces the edges of each projector, maps them
 * into the others and keeps sorted lists of edge points per pair. updatePerDmdParams then supplies
 * gains, black levels and tints and refreshes the extreme levels found on the edges. The buffer
 * calculation walks the lists with row cursors and fills each covered pixel towards the highest of
 * those levels plus a set increase. Parameters must therefore arrive before rendering, while the
 * geometry stays as built when they change.
 */
#include "PlyraControl/blacklevel/BlackLevelBlender.h"

#include "PlyraControl/blacklevel/LevelArithmetic.h"
#include "PlyraControl/blacklevel/OverlapRowCursor.h"
#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/Format.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "devflags/DeveloperSettings.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace BlackLevelBlending;
using namespace BlackLevelBlending::LevelArithmetic;

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraControl.BlackLevelBlender");

// Folds a colour into its brightest channel, so {0.01, 0.03, 0.02} gives 0.03; buildOverlaps uses
// it for its grey maxima.
float largest(const Pixel<65, 1>& p) {
    return std::max(p.red, std::max(p.green, p.blue));
}
float smallest(const Pixel<65, 1>& p) {
    return std::min(p.red, std::min(p.green, p.blue));
}

// Sorts by row, then by column, so a walk along the scan lines meets the points in order. At the
// same position the larger type value comes first, which keeps the order fixed where edges of
// different types coincide.
bool overlapOrder(const OverlapPoint& a, const OverlapPoint& b) {
    if (a.point.y != b.point.y)
        return a.point.y < b.point.y;
    if (a.point.x != b.point.x)
        return a.point.x < b.point.x;
    return a.type > b.type;
}

// Row 0 falls in eleven segments of width / 11 pixels from high to low (the rest of the row
// holds low); the upper half copies it, the lower half copies it reversed when `mirror` is set.
void fillTestRamp(float* buffer, int width, int height, float low, float high, bool mirror) {
    if (width <= 0 || height <= 0)
        return;
    // Integer division can leave up to ten pixels over: at width 1920 a segment has 174 pixels,
    // eleven take 1914, and the last 6 hold low. Below a width of 11 the segments are empty and
    // the whole row holds low.
    const int segment = width / 11;
    float* row0 = buffer;
    int x = 0;
    for (int n = 10; n >= 0; --n) {
        // With low 0.2 and high 0.5 the first segment is 0.5, the sixth (n = 5) 0.35 and the
        // eleventh 0.2.
        const float value = float(n) * (high - low) / 10.0f + low;
        for (int i = 0; i < segment; ++i)
            row0[x++] = value;
    }
    for (; x < width; ++x)
        row0[x] = low;
    const int half = height / 2;
    // The loop includes row half, so that row holds a copy which can be reversed in place before
    // the last loop spreads it downwards. With a height of 1, half is 0 and row 0 itself is
    // reversed.
    for (int y = 1; y <= half && y < height; ++y)
        std::copy(row0, row0 + width, buffer + std::size_t(y) * std::size_t(width));
    if (mirror && half < height) {
        float* middle = buffer + std::size_t(half) * std::size_t(width);
        std::reverse(middle, middle + width);
    }
    for (int y = half + 1; y < height; ++y)
        std::copy(buffer + std::size_t(half) * std::size_t(width), buffer + std::size_t(half + 1) * std::size_t(width),
                  buffer + std::size_t(y) * std::size_t(width));
}

std::string narrow(const std::wstring& text) {
    return Common::wideToUtf8(text);
}

void warnOutOfRange(const char* operation, const std::string& value) {
    LOG4CXX_WARN(logger, std::string(operation) + ": argument out of range: " + value);
}

}  // namespace

// Six decimals per channel, with a comma after the last one too: a grey of 0.02 reads
// "Pixel{0.020000, 0.020000, 0.020000, }".
std::string formatPixel(const Pixel<65, 1>& pixel) {
    return Common::formatString("Pixel{%f, %f, %f, }", double(pixel.red), double(pixel.green), double(pixel.blue));
}

// ---- DMDInfo ----------------------------------------------------------------------------

BlackLevelBlender::DMDInfo::DMDInfo(int index_, const std::wstring& id_, const Pixel<65, 1>& blackLevel_,
                                    std::shared_ptr<Screen3DToDMDMap> map, int dmdCount)
    : index(index_), id(id_), blackLevel(blackLevel_), screenMap(std::move(map)),
      overlaps(std::size_t(std::max(dmdCount, 0))) {}

// Searches the image rectangle itself, from 0 to the resolution on both axes. The starting edge is
// looked up before the perimeter is followed, with the same bounds and the same collection.
void BlackLevelBlender::DMDInfo::buildPerimeterDMD() {
    const Point<int, 2>& r = screenMap->getProjectorResolution();
    DMDScreenIntersectionPerimeterFinder::findStartingEdgePixel(0, r.x, 0, r.y, *screenMap, DMD, perimeters);
    DMDScreenIntersectionPerimeterFinder::findDMDScreenPerimeter(0, r.x, 0, r.y, *screenMap, DMD, perimeters);
}

// Same two steps as for the DMD, on the image rectangle widened by the pond's margin on each side.
// With a width of 1920, left 10 and right 20, x runs from -10 to 1940.
void BlackLevelBlender::DMDInfo::buildPerimeterPOM() {
    const Point<int, 2>& r = screenMap->getProjectorResolution();
    const PondOfMirrors& pond = screenMap->getPondOfMirrors();
    const double xmin = -double(pond.left), xmax = double(r.x) + pond.right;
    const double ymin = -double(pond.top), ymax = double(r.y) + pond.bottom;
    DMDScreenIntersectionPerimeterFinder::findStartingEdgePixel(xmin, xmax, ymin, ymax, *screenMap, POM, perimeters);
    DMDScreenIntersectionPerimeterFinder::findDMDScreenPerimeter(xmin, xmax, ymin, ymax, *screenMap, POM, perimeters);
}

void BlackLevelBlender::DMDInfo::buildPerimeterCollection() {
    buildPerimeterDMD();
    buildPerimeterPOM();
}

// True when the list for that index holds at least one point. The projector's own index is
// accepted as well, and an index outside the lists gives false instead of failing.
bool BlackLevelBlender::DMDInfo::overlapsWith(int dmdIndex) const {
    if (dmdIndex < 0 || std::size_t(dmdIndex) >= overlaps.size())
        return false;
    return !overlaps[std::size_t(dmdIndex)].empty();
}

bool BlackLevelBlender::DMDInfo::touchingPOM(const Point<double, 2>& p) const {
    const Point<int, 2>& r = screenMap->getProjectorResolution();
    const PondOfMirrors& pond = screenMap->getPondOfMirrors();
    const bool xInPond = (-double(pond.left) <= p.x && p.x <= 0) || (r.x <= p.x && p.x <= double(r.x) + pond.right);
    const bool yInPond = (-double(pond.top) <= p.y && p.y <= 0) || (r.y <= p.y && p.y <= double(r.y) + pond.bottom);
    return xInPond && yInPond;
}

double BlackLevelBlender::DMDInfo::getRelativePixelSize(const Point<double, 2>& p) const {
    return screenMap->getRelativePixelSize(p);
}

double BlackLevelBlender::DMDInfo::getRelativePixelSizeInverse(const Point<double, 2>& p) const {
    return screenMap->getRelativePixelSizeInverse(p);
}

// ---- construction and parameters ----------------------------------------------------------

BlackLevelBlender::BlackLevelBlender() : minRealBlackLevel(grey(0)), minFlatBlackLevel(grey(0)) {}

// Numbers the projectors in the sorted order of their ids and builds the geometry at once. Every
// black level is still 0 here, so the extreme levels gathered by buildOverlaps come from zeros
// until updatePerDmdParams has run.
BlackLevelBlender::BlackLevelBlender(const std::map<std::wstring, std::shared_ptr<Screen3DToDMDMap>>& maps) {
    const DeveloperSettings::Double directSample("blb_errorNeededToDirectPixelSample", [] { return 1e-5; });
    const DeveloperSettings::Double subPixelSample("blb_errorNeededToSubPixelSample", [] { return 1e-5; });
    errorNeededToDirectPixelSample = directSample.value();
    errorNeededToSubPixelSample = subPixelSample.value();

    int e = 0;
    for (const auto& [id, map] : maps) {
        index2id[e] = id;
        id2index[id] = e;
        // The position in dmdInfos, the stored index and both id maps must agree, because other
        // methods use the number from id2index directly as a position. Each entry gets one overlap
        // list per projector, its own included.
        dmdInfos.emplace_back(e, id, grey(0), map, int(maps.size()));
        ++e;
    }
    buildGeometry();
}

BlackLevelBlender::~BlackLevelBlender() = default;

// Takes 0 to 100 and stores a fraction, so 12.5 becomes 0.125. The negated test also rejects NaN,
// which would pass a plain check for values below 0 or above 100; a rejected value leaves the old
// one in place.
bool BlackLevelBlender::setPercentIncreaseOnMaxBlackLevel(double percent) {
    if (!(percent >= 0.0 && percent <= 100.0)) {
        warnOutOfRange("BlackLevelBlender::setPercentIncreaseOnMaxBlackLevel", Common::numberToString(percent));
        return false;
    }
    percentIncreaseOnMaxBlackLevel = float(percent / 100.0);
    return true;
}

double BlackLevelBlender::getPercentIncreaseOnMaxBlackLevel() const {
    return double(percentIncreaseOnMaxBlackLevel) * 100.0;
}

bool BlackLevelBlender::setBlackLevelMethod(BlackLevelMethod method) {
    // The unsigned cast turns a negative value into a very large one, so a single comparison
    // rejects values on both sides of 0 to 4.
    if (std::uint32_t(method) > 4u) {
        warnOutOfRange("BlackLevelBlender::setBlackLevelMethod", std::to_string(int(method)));
        return false;
    }
    blackLevelMethod = method;
    return true;
}

BlackLevelMethod BlackLevelBlender::getBlackLevelMethod() {
    return blackLevelMethod;
}

// Switching needs no new edge pass: bucketizeEdges keeps the real and the flat extremes side by
// side, and the buffer calculation picks one of them by this flag.
bool BlackLevelBlender::setApplyPixelSizeCompensation(bool apply) {
    applyPixelSizeCompensation = apply;
    return true;
}

bool BlackLevelBlender::getApplyPixelSizeCompensation() const {
    return applyPixelSizeCompensation;
}

// There is no upper limit; negative values and NaN are refused and leave the old distance.
// calcTestRamp reads a hundredth of it as the low end of its ramp.
bool BlackLevelBlender::setSmoothingDistance(double distance) {
    if (!(distance >= 0.0)) {
        warnOutOfRange("BlackLevelBlender::setSmoothingDistance", Common::numberToString(distance));
        return false;
    }
    smoothingDistance = distance;
    return true;
}

double BlackLevelBlender::getSmoothingDistance() const {
    return smoothingDistance;
}

std::vector<PerimeterPointCollection> BlackLevelBlender::getPerimeterCollections() {
    std::vector<PerimeterPointCollection> out;
    out.reserve(dmdInfos.size());
    for (const auto& info : dmdInfos)
        out.push_back(info.perimeters);
    return out;
}

std::map<int, std::wstring> BlackLevelBlender::getindex2id() {
    return index2id;
}

// Takes a full set of parameters, one entry per projector, or changes nothing. Both checks finish
// before the first projector is written, so a wrong count or an unknown id leaves the earlier
// gains, levels and tints whole.
bool BlackLevelBlender::updatePerDmdParams(const std::map<std::wstring, PerDmdParams>& params) {
    if (params.size() != dmdInfos.size()) {
        LOG4CXX_WARN(logger, "updatePerDmdParams called with wrong number of projectors in list");
        return false;
    }
    // Map keys are unique, the counts match and every id must be known, so each position is filled
    // exactly once and no pointer is still null when the second loop reads it.
    std::vector<const PerDmdParams*> byIndex(dmdInfos.size(), nullptr);
    for (const auto& [id, entry] : params) {
        const auto found = id2index.find(id);
        if (found == id2index.end()) {
            LOG4CXX_WARN(logger, "updatePerDmdParams called with unknown projector id in list");
            return false;
        }
        byIndex[std::size_t(found->second)] = &entry;
    }
    for (std::size_t i = 0; i < dmdInfos.size(); ++i) {
        const PerDmdParams& p = *byIndex[i];
        DMDInfo& info = dmdInfos[i];
        info.gain = double(p.gain);
        // The tint is taken out of the black level channel by channel: level 0.05 with tint {0.01,
        // 0, 0.02} leaves {0.04, 0.05, 0.03}. justTintIt hands out the tint by itself.
        info.blackLevel = {p.blackLevel - p.tint[0], p.blackLevel - p.tint[1], p.blackLevel - p.tint[2]};
        std::copy(p.tint, p.tint + 3, info.tint);
    }
    // The extreme levels and edge buckets are sums of the black levels just changed; without this
    // call the next render would aim at the old target.
    bucketizeEdges();
    return true;
}

// Lists ids in index order. The projector's own id is among them whenever its own list has points,
// so callers that want only neighbours must leave it out. An unknown id gives an empty list and a
// warning.
std::vector<std::wstring> BlackLevelBlender::getOverlapsFor(const std::wstring& id) const {
    const auto found = id2index.find(id);
    if (found == id2index.end()) {
        LOG4CXX_WARN(logger, "getOverlapsFor called with unknown projector id: " + narrow(id));
        return {};
    }
    const DMDInfo& info = dmdInfos[std::size_t(found->second)];
    std::vector<std::wstring> out;
    for (std::size_t j = 0; j < info.overlaps.size(); ++j)
        if (!info.overlaps[j].empty())
            out.push_back(index2id.at(int(j)));
    return out;
}

// Estimates the bytes an export adds below the folder. The file of the first projector stands for
// the whole set: if it is there, the answer is 0. The sum is kept in 64 bits because large sets
// pass the 32-bit range.
std::int64_t BlackLevelBlender::getBlackLevelImageExportEstimatedAddedSize(const std::wstring& folder) const {
    if (dmdInfos.empty())
        return 0;
    const std::wstring path =
        folder + L"/Images/black_level_dmd_pixel_sizes_" + std::to_wstring(dmdInfos.front().index) + L".pgm";
    std::error_code error;
    // With the error code overload a path that can't be examined counts as absent instead of
    // throwing, so the estimate is still made.
    if (std::filesystem::exists(std::filesystem::path(path), error))
        return 0;
    const std::int64_t n = std::int64_t(dmdInfos.size());
    std::int64_t total = 0;
    for (const auto& info : dmdInfos) {
        const Point<int, 2>& r = info.screenMap->getProjectorResolution();
        // For three projectors of 1920 x 1080 this is 40 bytes times 2,073,600 pixels, 82,944,000
        // bytes for each projector.
        total += (n * 12 + 4) * std::int64_t(r.x) * std::int64_t(r.y);
    }
    return total;
}

// Reuses the blending parameters as ramp settings: a hundredth of the smoothing distance is the
// low end, the increase fraction the high end, and the pixel size flag mirrors the lower half. An
// index outside the projectors throws std::out_of_range.
image_t BlackLevelBlender::calcTestRamp(int dmdIndex) {
    const Point<int, 2>& r = dmdInfos.at(std::size_t(dmdIndex)).screenMap->getProjectorResolution();
    const int w = std::max(r.x, 0), h = std::max(r.y, 0);
    image_t ramp(GREY_FLOAT, w, h);
    if (!ramp.hasPixels())
        return ramp;
    ramp.zeroPixels();
    fillTestRamp(reinterpret_cast<float*>(ramp.pixels()), w, h, float(smoothingDistance) / 100.0f,
                 percentIncreaseOnMaxBlackLevel, applyPixelSizeCompensation);
    return ramp;
}

// Returns three floats per pixel, row by row, and sets width and height for the caller. The index
// is checked by at(), which throws before anything is allocated; negative resolutions count as 0.
std::unique_ptr<float[]> BlackLevelBlender::calculateUniformBlackLevel_buffer(int dmdIndex, int& width, int& height) {
    const DMDInfo& d = dmdInfos.at(std::size_t(dmdIndex));
    const Point<int, 2>& r = d.screenMap->getProjectorResolution();
    width = std::max(r.x, 0);
    height = std::max(r.y, 0);
    LOG4CXX_INFO(logger, "BlackLevelBlender::calculateUniformBlackLevel_buffer maxRealBlack:" +
                             formatPixel(maxRealBlackLevel) + " maxFlatBlack:" + formatPixel(maxFlatBlackLevel));
    const Pixel<65, 1>& M = applyPixelSizeCompensation ? maxRealBlackLevel : maxFlatBlackLevel;
    // The increase is added to the peak, not multiplied with it: a peak of 0.04 and a setting of 1
    // percent give a target of 0.05.
    const Pixel<65, 1> T = {M.red + percentIncreaseOnMaxBlackLevel, M.green + percentIncreaseOnMaxBlackLevel,
                            M.blue + percentIncreaseOnMaxBlackLevel};
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // The trailing parentheses zero the buffer. Pixels skipped below are never written, so they
    // rely on this to stay black.
    std::unique_ptr<float[]> buffer(new float[3 * count]());
    std::vector<OverlapRowCursor> cursors;
    cursors.reserve(d.overlaps.size());
    for (const auto& list : d.overlaps)
        cursors.emplace_back(list, width, height);

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Point<double, 2> at{double(x), double(y)};
            const OverlapRowCursor& own = cursors[std::size_t(dmdIndex)];
            // Light is added only where this projector's own list covers the pixel, and never at
            // gain 0, where it could not contribute.
            if (own.inside() && own.type() != BeyondPOM && d.gain != 0.0) {
                Pixel<65, 1> sum = grey(0);
                int n = 0;
                bool mapped = false;
                Point<double, 3> screen;
                for (std::size_t k = 0; k < cursors.size(); ++k) {
                    if (!cursors[k].inside() || cursors[k].type() == BeyondPOM)
                        continue;
                    const DMDInfo& K = dmdInfos[k];
                    double weight = 1.0;
                    // A projector with gain whose DMD covers the pixel counts in n and takes a
                    // share of the missing light; its level enters with weight 1. One that reaches
                    // the pixel only as POM, or has gain 0, takes no share, but its level still
                    // enters the sum, weighted by pixel size when compensation is on, so the
                    // others add less.
                    if (K.gain != 0.0 && cursors[k].type() == DMD) {
                        ++n;
                    } else if (applyPixelSizeCompensation) {
                        // The screen point depends only on the pixel, so it is mapped once, on
                        // first need, and reused for the remaining projectors.
                        if (!mapped) {
                            d.screenMap->mapDMDToScreen3D(at, screen);
                            mapped = true;
                        }
                        Point<double, 2> q;
                        K.screenMap->mapScreen3DToDMD(screen, q);
                        weight = K.getRelativePixelSizeInverse(q);
                    }
                    sum = plus(sum, times(K.blackLevel, weight));
                }
                // Without a DMD that counts (possible only when the DMD's own list is empty at a
                // point nothing else covers) the share is 0 rather than a division by zero.
                if (n > 0) {
                    const double F = applyPixelSizeCompensation ? d.getRelativePixelSize(at) : 1.0;
                    const float gain = float(d.gain);
                    auto channel = [&](float t, float s_, float bl) {
                        // The light missing to the target is split evenly over n. With target
                        // 0.05, two projectors of level 0.02 each and F = 1, each adds (0.05 -
                        // 0.04) / 2 = 0.005; where one is alone it adds 0.03. F scales level and
                        // share together before the level is taken off again: at F = 1.2 the 0.005
                        // becomes 0.025 * 1.2 - 0.02 = 0.01.
                        const float v = float(double((t - s_) / float(n) + bl) * F) - bl;
                        return clamp01(gain * v);
                    };
                    float* out = buffer.get() + 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
                    out[0] = channel(T.red, sum.red, d.blackLevel.red);
                    out[1] = channel(T.green, sum.green, d.blackLevel.green);
                    out[2] = channel(T.blue, sum.blue, d.blackLevel.blue);
                }
            }
            // Every cursor moves once per pixel, also for pixels that were skipped; otherwise it
            // would no longer stand at the x and y of the loops.
            for (auto& cursor : cursors)
                cursor.step();
        }
    }
    return buffer;
}

image_t BlackLevelBlender::calculateUniformBlackLevelImage(int dmdIndex) {
    int width = 0, height = 0;
    std::unique_ptr<float[]> buffer = calculateUniformBlackLevel_buffer(dmdIndex, width, height);
    // The image frees adopted buffers as bytes, so the floats are copied into its own buffer.
    image_t image(RGB_FLOAT, width, height);
    if (image.hasPixels())
        std::memcpy(image.pixels(), buffer.get(), std::size_t(image.sizeInBytes()));
    return image;
}

// Fills an image of the projector's resolution with its constant tint from updatePerDmdParams. An
// unknown id gives a default image and a warning.
image_t BlackLevelBlender::justTintIt(const std::wstring& id) {
    const auto found = id2index.find(id);
    if (found == id2index.end()) {
        LOG4CXX_WARN(logger, "tinting called with unknown projector id: " + narrow(id));
        return image_t();
    }
    const DMDInfo& info = dmdInfos[std::size_t(found->second)];
    const Point<int, 2>& r = info.screenMap->getProjectorResolution();
    image_t tint(RGB_FLOAT, std::max(r.x, 0), std::max(r.y, 0));
    if (!tint.hasPixels())
        return tint;
    float* pixels = reinterpret_cast<float*>(tint.pixels());
    const std::int64_t count = std::int64_t(tint.width()) * tint.height();
    for (std::int64_t i = 0; i < count; ++i)
        std::copy(info.tint, info.tint + 3, pixels + 3 * i);
    return tint;
}

// Replaces the lists of one projector. Pass exactly one list per projector: the buffer calculation
// uses the list position as a projector index and looks up the projector's own list by its number.
// Sorting here gives the same order as buildOverlaps, so the input may be unordered.
void BlackLevelBlender::test_setOverlaps(int index, std::vector<std::vector<OverlapPoint>> lists) {
    DMDInfo& info = dmdInfos.at(std::size_t(index));
    info.overlaps = std::move(lists);
    for (auto& list : info.overlaps)
        std::sort(list.begin(), list.end(), overlapOrder);
}

// ---- geometry ------------------------------------------------------------------------------

void BlackLevelBlender::buildGeometry() {
    // The perimeters of every projector come first, because the edge trees copy their screen
    // points and buildOverlaps maps them into the other projectors.
    for (auto& info : dmdInfos) {
        info.buildPerimeterDMD();
        info.buildPerimeterPOM();
    }
    initializeEdgeKDTrees();
    buildOverlaps();
}

// Builds two search trees per projector in 3D screen space, one from the DMD boundary and one from
// the POM perimeter. They hold copies of the points, so a later change to the perimeters would
// need a new build.
void BlackLevelBlender::initializeEdgeKDTrees() {
    for (auto& info : dmdInfos) {
        std::vector<Point<double, 3>> edge;
        edge.reserve(info.perimeters.dmdBoundary.size());
        for (const auto& p : info.perimeters.dmdBoundary)
            edge.push_back(p.screenPoint);
        info.dmdEdgeTree.build(std::move(edge));
        std::vector<Point<double, 3>> pond;
        pond.reserve(info.perimeters.pomPerimeter.size());
        for (const auto& p : info.perimeters.pomPerimeter)
            pond.push_back(p.screenPoint);
        info.pomEdgeTree.build(std::move(pond));
    }
}

// Maps each edge point of each projector A into every other projector B and records the hits on
// both sides. A list always uses the pixel coordinates of the projector that owns it:
// A.overlaps[b] has A's own point, B.overlaps[a] the mapped one. Lists and coverage are only
// appended to, so a second run on the same geometry would enter every point twice.
void BlackLevelBlender::buildOverlaps() {
    const std::size_t n = dmdInfos.size();
    struct Counters {
        long total = 0, intersecting = 0, interpolated = 0, nearMisses = 0, proximityFailures = 0, noMappings = 0;
    };
    std::vector<Counters> counters(n * n);
    auto count = [&](std::size_t a, std::size_t b) -> Counters& { return counters[a * n + b]; };
    for (auto& info : dmdInfos)
        info.overlaps.resize(n);

    for (std::size_t a = 0; a < n; ++a) {
        DMDInfo& A = dmdInfos[a];
        std::vector<PerimeterPoint>* vectors[] = {&A.perimeters.dmdPerimeter, &A.perimeters.dmdBoundary,
                                                  &A.perimeters.dmdBeyondEdge, &A.perimeters.pomPerimeter,
                                                  &A.perimeters.pomBeyondEdge};
        for (std::vector<PerimeterPoint>* points : vectors) {
            // Counts what this one point vector has added to each B. Interpolation looks back only
            // when the count is above 0, so the end of one vector is never joined to the start of
            // the next.
            std::vector<long> appended(n, 0);
            for (PerimeterPoint& q : *points) {
                Pixel<65, 1> flat = A.blackLevel;
                Pixel<65, 1> real = grey(0);
                for (std::size_t b = 0; b < n; ++b) {
                    if (b == a) {
                        ++count(a, a).total;
                        // Only points of type DMD enter the projector's own list.
                        if (q.type == DMD) {
                            ++count(a, a).intersecting;
                            A.overlaps[a].push_back(OverlapPoint{q.dmdPoint, q.type, true, Center});
                        }
                        real = plus(real, times(A.blackLevel, A.getRelativePixelSizeInverse(q.dmdPoint)));
                        continue;
                    }
                    DMDInfo& B = dmdInfos[b];
                    ++count(a, b).total;
                    Point<double, 2> p;
                    const DMDMappingResult r = B.screenMap->mapScreen3DToDMD(q.screenPoint, p);
                    if (r == OnDMD || r == OnPOM) {
                        ++count(a, b).intersecting;
                        ++count(b, a).intersecting;
                        const double w = B.getRelativePixelSizeInverse(p);
                        std::vector<OverlapPoint>& onB = B.overlaps[a];
                        if (appended[b] > 0 && !onB.empty()) {
                            const Point<double, 2> l = onB.back().point;
                            const double dx = p.x - l.x, dy = p.y - l.y;
                            const long k = std::labs(long(std::trunc(p.y)) - long(std::trunc(l.y)));
                            // Two successive hits less than about 7 pixels apart (squared distance
                            // below 50) belong to one edge, so the rows skipped between them get
                            // points too; a longer jump stays open. From (100, 10) to (103, 13)
                            // the squared distance is 18 and k is 3, which adds (101, 11) and
                            // (102, 12).
                            if (dx * dx + dy * dy < 50.0 && k > 1) {
                                for (long j = 1; j < k; ++j) {
                                    const double x = l.x + double(j) * (p.x - l.x) / double(k);
                                    const double y = std::trunc(l.y + double(j) * (p.y - l.y) / double(k));
                                    onB.push_back(OverlapPoint{{x, y}, q.type, true, Center});
                                    ++appended[b];
                                    ++count(a, b).interpolated;
                                }
                            }
                        }
                        A.overlaps[b].push_back(OverlapPoint{q.dmdPoint, r == OnDMD ? DMD : POM, true, Center});
                        // The row is cut to a whole number because the sort compares y first. With
                        // y 10.8 at x 5 and y 10.2 at x 90, points of the same row would otherwise
                        // come out with x 90 first.
                        onB.push_back(OverlapPoint{{p.x, std::trunc(p.y)}, q.type, true, Center});
                        ++appended[b];
                        // Keeps the mapped point and its weight, so calculateRawBlackLevel can sum
                        // again after the black levels change without mapping anything anew. The
                        // projector itself is not in this list.
                        q.coverage.push_back(CoveringDMD{int(b), 3, p, w});
                        flat = plus(flat, B.blackLevel);
                        real = plus(real, times(B.blackLevel, w));
                    } else if (r == NearMiss) {
                        ++count(a, b).nearMisses;
                    } else if (r == ProximityFailure) {
                        ++count(a, b).proximityFailures;
                    } else {
                        ++count(a, b).noMappings;
                    }
                }
                // The brightest single channel goes into all three channels of a maximum and the
                // darkest into all three of a minimum. bucketizeEdges later replaces these greys
                // with extremes kept per channel.
                maxFlatBlackLevel = grey(std::max(largest(maxFlatBlackLevel), largest(flat)));
                maxRealBlackLevel = grey(std::max(largest(maxRealBlackLevel), largest(real)));
                minFlatBlackLevel = grey(std::min(smallest(minFlatBlackLevel), smallest(flat)));
                minRealBlackLevel = grey(std::min(smallest(minRealBlackLevel), smallest(real)));
            }
        }
    }

    const std::string head = "BlackLevelBlender::buildOverlaps";
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
            const Counters& c = count(a, b);
            const std::string pair = head + ": dmd[" + std::to_string(a) + "][" + std::to_string(b);
            LOG4CXX_DEBUG(logger, pair + "] total edge count = " + std::to_string(c.total));
            LOG4CXX_DEBUG(logger, pair + "] DMD/POM intersecting edge count = " + std::to_string(c.intersecting));
            LOG4CXX_DEBUG(logger, pair + "] DMD/POM interpolated edge count = " + std::to_string(c.interpolated));
            LOG4CXX_DEBUG(logger, pair + "] DMD/POM near misses = " + std::to_string(c.nearMisses));
            LOG4CXX_DEBUG(logger, pair + "] DMD/POM proximity failures = " + std::to_string(c.proximityFailures));
            LOG4CXX_DEBUG(logger, pair + "] DMD/POM no mappings = " + std::to_string(c.noMappings));
        }
    for (auto& info : dmdInfos)
        for (std::size_t b = 0; b < n; ++b) {
            // Sorting has to wait until all points are in, since the interpolation above takes the
            // last element of a list as the previous hit on the same edge.
            std::sort(info.overlaps[b].begin(), info.overlaps[b].end(), overlapOrder);
            LOG4CXX_INFO(logger, head + ": overlaplist count[" + std::to_string(info.index) + "][" + std::to_string(b) +
                                     "] = " + std::to_string(info.overlaps[b].size()));
        }
    LOG4CXX_INFO(logger, head + ": maxRealBlack:" + formatPixel(maxRealBlackLevel) +
                             " maxFlatBlack:" + formatPixel(maxFlatBlackLevel));
}

// Sums the black levels that meet at an edge point, once weighted by pixel size (the result) and
// once plain (flat, which may be null). count is the covering projectors plus this one. An own
// level of 0.02 at weight 1 and a neighbour's 0.03 at weight 1.5 give 0.065 weighted, 0.05 flat
// and a count of 2.
Pixel<65, 1> BlackLevelBlender::calculateRawBlackLevel(int dmdIndex, const PerimeterPoint& point, int& count,
                                                       Pixel<65, 1>* flat) const {
    Pixel<65, 1> real = grey(0);
    Pixel<65, 1> flatSum = grey(0);
    count = 0;
    for (const CoveringDMD& c : point.coverage) {
        const Pixel<65, 1>& level = dmdInfos[std::size_t(c.dmdIndex)].blackLevel;
        real = plus(real, times(level, c.weight));
        flatSum = plus(flatSum, level);
        ++count;
    }
    const DMDInfo& d = dmdInfos[std::size_t(dmdIndex)];
    real = plus(real, times(d.blackLevel, d.getRelativePixelSizeInverse(point.dmdPoint)));
    flatSum = plus(flatSum, d.blackLevel);
    ++count;
    if (flat)
        *flat = flatSum;
    return real;
}

// Recomputes the extreme levels from the POM perimeters and groups the points where several
// projectors meet by their flat level. It reads the coverage stored by buildOverlaps, so that must
// have run. Maxima start at 0 and minima at 1; with no perimeter points they stay there.
void BlackLevelBlender::bucketizeEdges() {
    maxRealBlackLevel = grey(0);
    maxFlatBlackLevel = grey(0);
    minRealBlackLevel = grey(1);
    minFlatBlackLevel = grey(1);
    struct Bucket {
        Pixel<65, 1> flat;
        std::vector<EdgeBucketPoint> values;
    };
    std::vector<Bucket> buckets;
    for (const DMDInfo& info : dmdInfos) {
        for (const PerimeterPoint& q : info.perimeters.pomPerimeter) {
            int contributors = 0;
            Pixel<65, 1> flat;
            const Pixel<65, 1> real = calculateRawBlackLevel(info.index, q, contributors, &flat);
            // Points lit by this projector alone go into no bucket, though they still count for
            // the extremes below.
            if (contributors > 1) {
                auto bucket = std::find_if(buckets.begin(), buckets.end(), [&](const Bucket& b) {
                    const float difference =
                        std::max({std::fabs(b.flat.red - flat.red), std::fabs(b.flat.green - flat.green),
                                  std::fabs(b.flat.blue - flat.blue)});
                    // A bucket keeps the flat level of its first point, and the first bucket that
                    // matches is taken. After 0.04000, a level of 0.04006 joins the same bucket,
                    // while 0.04012 is too far from the first value and opens a new one.
                    return difference < 1e-4f;
                });
                if (bucket == buckets.end()) {
                    buckets.push_back(Bucket{flat, {}});
                    // push_back may move the storage, so the iterator is taken afresh.
                    bucket = buckets.end() - 1;
                }
                bucket->values.push_back(EdgeBucketPoint{q.screenPoint, real});
            }
            maxFlatBlackLevel = {std::max(maxFlatBlackLevel.red, flat.red),
                                 std::max(maxFlatBlackLevel.green, flat.green),
                                 std::max(maxFlatBlackLevel.blue, flat.blue)};
            maxRealBlackLevel = {std::max(maxRealBlackLevel.red, real.red),
                                 std::max(maxRealBlackLevel.green, real.green),
                                 std::max(maxRealBlackLevel.blue, real.blue)};
            minFlatBlackLevel = {std::min(minFlatBlackLevel.red, flat.red),
                                 std::min(minFlatBlackLevel.green, flat.green),
                                 std::min(minFlatBlackLevel.blue, flat.blue)};
            minRealBlackLevel = {std::min(minRealBlackLevel.red, real.red),
                                 std::min(minRealBlackLevel.green, real.green),
                                 std::min(minRealBlackLevel.blue, real.blue)};
        }
    }
    LOG4CXX_INFO(logger, "Max real black level : " + formatPixel(maxRealBlackLevel) +
                             ", Max flat black level: " + formatPixel(maxFlatBlackLevel));
    LOG4CXX_INFO(logger, "Min real black level : " + formatPixel(minRealBlackLevel) +
                             ", Min flat black level: " + formatPixel(minFlatBlackLevel));
    // Old buckets are dropped so that repeated parameter updates replace them instead of adding to
    // them.
    edgeBuckets.clear();
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        EdgeBucket bucket;
        bucket.flatBlackLevel = buckets[i].flat;
        // The size is read before the values are moved into the tree; afterwards the vector can no
        // longer be relied on for the log line.
        const std::size_t size = buckets[i].values.size();
        bucket.points.build(std::move(buckets[i].values));
        edgeBuckets.push_back(std::move(bucket));
        LOG4CXX_INFO(logger, "BlackLevelBlender::bucketizeEdges bucket[" + std::to_string(i) +
                                 "].size() = " + std::to_string(size));
    }
    LOG4CXX_INFO(logger, "BlackLevelBlender::bucketizeEdges: number of buckets: " + std::to_string(edgeBuckets.size()));
}
