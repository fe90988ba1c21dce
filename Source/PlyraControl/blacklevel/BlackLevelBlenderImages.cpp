// The black-level images handed out per projector, their diagnostic bitmaps and text images,
// and the simple-trace geometry with its coverage markers.

#include "PlyraControl/blacklevel/BlackLevelBlender.h"

#include "PlyraControl/blacklevel/ImageUtilities.h"
#include "PlyraControl/blacklevel/OverlapRowCursor.h"
#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"
#include "PlyraControl/raster/PlainPgm.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/FileNames.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include "devflags/DeveloperSettings.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

using namespace BlackLevelBlending;

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraControl.BlackLevelBlender");

std::string narrow(const std::wstring& text) {
    return Common::wideToUtf8(text);
}

void appendNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::string header(const char* magic, int width, int height) {
    std::string text = magic;
    text += '\n';
    appendNumber(text, width);
    text += ' ';
    appendNumber(text, height);
    text += "\n255\n";
    return text;
}

// Opens a diagnostic text image; one that cannot be opened is skipped with a warning.
bool openText(std::ofstream& out, const std::wstring& path) {
    out.open(std::filesystem::path(narrow(path)), std::ios::binary | std::ios::trunc);
    if (!out)
        LOG4CXX_WARN(logger, "cannot write the black-level diagnostic file " + narrow(path));
    return bool(out);
}

// Gives back null for an image with no size, no format or no pixels, and also when the conversion
// to GREY_FLOAT yields none, so callers must test the pointer. The values are copied, so the
// result does not depend on the source image's buffer.
std::unique_ptr<GrayscaleImage> toGrayscaleImage(const image_t& image) {
    if (image.width() <= 0 || image.height() <= 0 || image.format() == 0 || !image.hasPixels())
        return nullptr;
    image_t converted;
    const image_t* grey = &image;
    if (image.format() != GREY_FLOAT) {
        converted = image.convertTo(GREY_FLOAT);
        if (!converted.hasPixels())
            return nullptr;
        grey = &converted;
    }
    const std::size_t count = std::size_t(image.width()) * std::size_t(image.height());
    std::unique_ptr<float[]> values(new float[count]());
    // The copy takes width times height floats in one block, so it relies on GREY_FLOAT rows lying
    // next to each other without padding. The release() below hands over the bare array, which
    // this function then no longer frees.
    std::memcpy(values.get(), grey->pixels(), count * sizeof(float));
    return std::make_unique<RasterGrayscaleImage>(image.width(), image.height(), values.release());
}

// Writes a diagnostic bitmap under "logging.ImageDirectory". A folder that cannot be made or
// a file that cannot be written is logged; the computation goes on.
bool saveDiagnosticBmp(const std::string& relativePath, const image_t& image) {
    const std::filesystem::path full =
        std::filesystem::path(DeveloperSettings::loggingImageDirectory.value()) / relativePath;
    std::error_code error;
    if (full.has_parent_path())
        std::filesystem::create_directories(full.parent_path(), error);
    if (error) {
        LOG4CXX_WARN(logger, "cannot make the folder of the black-level diagnostic image " + full.string() + ": " +
                                 error.message());
        return false;
    }
    if (!writeBmpFile(full.string(), image)) {
        LOG4CXX_WARN(logger, "cannot write the black-level diagnostic image " + full.string());
        return false;
    }
    return true;
}

std::uint8_t sampleLevel(unsigned count) {
    return count == 0 ? 0 : (count == 1 ? 128 : 255);
}

}  // namespace

// ---- images per projector --------------------------------------------------------------------

std::unique_ptr<GrayscaleImage> BlackLevelBlender::calculateBlackLevelBlend(const std::wstring& id) {
    const auto found = id2index.find(id);
    if (found == id2index.end()) {
        LOG4CXX_WARN(logger, "calcualteBlackLevelBlend called with unknown projector id: " + narrow(id));
        return nullptr;
    }
    // The cast to unsigned turns a negative value into a very large one, so this single comparison
    // rejects values on both sides of 0 to 4.
    if (std::uint32_t(blackLevelMethod) > 4u)
        return nullptr;
    const image_t image = calculateBlackLevelBlendColor(id);
    return toGrayscaleImage(image);
}

image_t BlackLevelBlender::calculateBlackLevelBlendColor(const std::wstring& id) {
    const auto found = id2index.find(id);
    if (found == id2index.end()) {
        LOG4CXX_WARN(logger, "calcualteBlackLevelBlend called with unknown projector id: " + narrow(id));
        return image_t();
    }
    switch (blackLevelMethod) {
    case BucketedEdges:
    case BucketedEdgesB:
    case NearestEdges: return calculateBruteForceImage(found->second);
    case TestRamp: return calcTestRamp(found->second);
    case Uniform: return calculateUniformBlackLevelImage(found->second);
    }
    return image_t();
}

// ---- diagnostic bitmaps ----------------------------------------------------------------------

image_t BlackLevelBlender::createDiagnosticImageOfNormalizedBlend(const std::vector<Point<float, 3>>& buffer,
                                                                  double scale, int w, int h) const {
    const Pixel<65, 1>& M = applyPixelSizeCompensation ? maxRealBlackLevel : maxFlatBlackLevel;
    // One divisor serves all three channels, so their relative brightness is kept up to the clamp.
    // With a largest maximum of 0.04 and a scale of 0.5 the divisor is 0.02, and a value of 0.01
    // becomes trunc(255 * 0.5) = 127. The buffer must hold at least w * h points, row by row.
    const double divisor = scale * double(std::max(M.red, std::max(M.green, M.blue)));
    image_t image(RGB_8, w, h);
    if (!image.hasPixels())
        return image;
    const PixelAccessor<RGB_8> pixels(image);
    // A divisor of 0 (gain 0, or no black level at all) gives black, not a division by zero.
    auto byte = [divisor](float v) -> std::uint8_t {
        // Written as two negated comparisons so that a NaN divisor, for which both comparisons are
        // false, also gives black.
        if (!(divisor > 0.0) && !(divisor < 0.0))
            return 0;
        double n = double(v) / divisor;
        n = n < 0.0 || std::isnan(n) ? 0.0 : (n > 1.0 ? 1.0 : n);
        return std::uint8_t(std::trunc(255.0 * n));
    };
    Common::parallelFor(0, h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const Point<float, 3>& v = buffer[std::size_t(x) + std::size_t(y) * std::size_t(w)];
            pixels(x, y) = {{byte(v.x), byte(v.y), byte(v.z)}};
        }
    });
    return image;
}

image_t BlackLevelBlender::createDiagnosticImageOfSampleTypes(const std::vector<LatticeSample>& lattice, int w1,
                                                              int h1) const {
    return createDiagnosticImageOfSampleTypes(lattice.data(), lattice.size(), w1, h1);
}

image_t BlackLevelBlender::createDiagnosticImageOfSampleTypes(const LatticeSample* lattice, std::size_t count, int w1,
                                                              int h1) const {
    // The signs are tested first because the unsigned product can hide them: -1 by -1 multiplies
    // to 1 and would match a single sample.
    if (w1 < 0 || h1 < 0 || count != std::size_t(w1) * std::size_t(h1))
        throw std::logic_error("number of samples does not match dimensions");
    image_t image(RGB_8, w1, h1);
    if (!image.hasPixels())
        return image;
    const PixelAccessor<RGB_8> pixels(image);
    Common::parallelFor(0, h1, [&](int y) {
        for (int x = 0; x < w1; ++x) {
            const LatticeSample& s = lattice[std::size_t(x) + std::size_t(y) * std::size_t(w1)];
            // Red shows super-sampling, green the interpolated and averaged counts together, blue
            // the direct samples. A lattice point with one direct sample and nothing else comes
            // out as 0 0 128. The relaxed loads set up no ordering with threads still writing the
            // counters, so final counts need the sampling to have finished.
            const std::uint16_t smooth = std::uint16_t(s.interpolatedPixels.load(std::memory_order_relaxed) +
                                                       s.averagedPixels.load(std::memory_order_relaxed));
            pixels(x, y) = {{sampleLevel(s.superSampledPixels.load(std::memory_order_relaxed)), sampleLevel(smooth),
                             sampleLevel(s.directSamples.load(std::memory_order_relaxed))}};
        }
    });
    return image;
}

void BlackLevelBlender::saveDiagnosticImages(const DMDInfo& info, const std::vector<Point<float, 3>>& buffer,
                                             const LatticeSample* lattice, int w, int h) const {
    const std::string name = Common::sanitizeFileName(narrow(info.id), true, "-");
    saveDiagnosticBmp("BLB/" + name + "-normalized-blend.bmp",
                      createDiagnosticImageOfNormalizedBlend(buffer, info.gain, w, h));
    // The lattice must have one more column and row than the image: 4 by 3 pixels go with 5 * 4 =
    // 20 samples. The count is worked out from w and h, so the callee's size check cannot notice a
    // lattice that is too short.
    saveDiagnosticBmp(
        "BLB/" + name + "-sample-types.bmp",
        createDiagnosticImageOfSampleTypes(lattice, std::size_t(w + 1) * std::size_t(h + 1), w + 1, h + 1));
}

// ---- diagnostic text images ------------------------------------------------------------------

void BlackLevelBlender::rasterDMDIntersections(const std::wstring& dir) {
    for (const DMDInfo& info : dmdInfos)
        rasterDMDIntersections(dir, info);
}

// Writes one image for each other DMD i, showing its overlap points on top of those of d. A file
// that cannot be opened skips that pair and leaves the rest to be written.
void BlackLevelBlender::rasterDMDIntersections(const std::wstring& dir, const DMDInfo& d) {
    const Point<int, 2>& r = d.screenMap->getProjectorResolution();
    const int W = std::max(r.x, 0), H = std::max(r.y, 0);
    std::vector<std::uint32_t> grid(std::size_t(W) * std::size_t(H));
    // Points are merged with OR and those outside the projector are dropped. The grey 0x80 and the
    // colour 0x7f share no bits, so a pixel marked 0x808080 and then 0x7f0000 becomes 0xff8080,
    // written as 255 128 128, while 0x7f0000 alone gives 127 0 0.
    auto mark = [&](const OverlapPoint& o, std::uint32_t bits) {
        if (o.point.x >= 0 && o.point.x < W && o.point.y >= 0 && o.point.y < H)
            grid[std::size_t(o.point.x) + std::size_t(o.point.y) * std::size_t(W)] |= bits;
    };
    for (std::size_t i = 0; i < d.overlaps.size(); ++i) {
        if (int(i) == d.index)
            continue;
        std::fill(grid.begin(), grid.end(), 0u);
        std::ofstream out;
        if (!openText(out, dir + L"/Images/dmd_intersections_" + std::to_wstring(i) + L"_on_" +
                               std::to_wstring(d.index) + L".ppm"))
            continue;
        out << header("P3", W, H);
        if (std::size_t(d.index) < d.overlaps.size())
            for (const OverlapPoint& o : d.overlaps[std::size_t(d.index)])
                mark(o, 0x808080u);
        for (const OverlapPoint& o : d.overlaps[i])
            mark(o, o.type == DMD ? 0x7f0000u : (o.type == POM ? 0x7f00u : 0x7fu));
        std::string row;
        for (int y = 0; y < H; ++y) {
            row.clear();
            for (int x = 0; x < W; ++x) {
                const std::uint32_t word = grid[std::size_t(x) + std::size_t(y) * std::size_t(W)];
                for (int shift : {16, 8, 0}) {
                    appendNumber(row, (word >> shift) & 0xFFu);
                    row += ' ';
                }
            }
            row += '\n';
            out << row;
        }
    }
}

void BlackLevelBlender::rasterDMDOverlaps(const std::wstring& dir) {
    for (const DMDInfo& info : dmdInfos) {
        std::ofstream out;
        if (openText(out, dir + L"/Images/black_level_dmd_overlaps_" + std::to_wstring(info.index) + L".ppm"))
            rasterDMDOverlapsToPPM(out, info);
    }
}

// Adds 32 per overlap list to one channel: red inside a POM area, green inside a DMD area, blue
// otherwise. Three lists, one of each case, give 32 32 32 at that pixel.
void BlackLevelBlender::rasterDMDOverlapsToPPM(std::ostream& out, const DMDInfo& d) {
    const Point<int, 2>& r = d.screenMap->getProjectorResolution();
    const int W = std::max(r.x, 0), H = std::max(r.y, 0);
    out << header("P3", W, H);
    std::vector<OverlapRowCursor> cursors;
    cursors.reserve(d.overlaps.size());
    for (const auto& list : d.overlaps)
        cursors.emplace_back(list, W, H);
    std::string row;
    for (int y = 0; y < H; ++y) {
        row.clear();
        for (int x = 0; x < W; ++x) {
            long long red = 0, green = 0, blue = 0;
            for (OverlapRowCursor& cursor : cursors) {
                const bool inside = cursor.inside();
                if (inside && cursor.type() == POM)
                    red += 32;
                else if (inside && cursor.type() == DMD)
                    green += 32;
                else
                    blue += 32;
                // Stepping comes after the cursor has been read and happens for inside and outside
                // pixels alike, or the cursors would fall out of step with x and y.
                cursor.step();
            }
            for (long long v : {red, green, blue}) {
                appendNumber(row, v);
                row += ' ';
            }
        }
        row += '\n';
        out << row;
    }
}

void BlackLevelBlender::rasterDMDPixelSizes(const std::wstring& dir) {
    for (const DMDInfo& info : dmdInfos)
        rasterDMDPixelSizes(dir, info);
}

void BlackLevelBlender::rasterDMDPixelSizes(const std::wstring& dir, const DMDInfo& d) {
    const std::wstring path = dir + L"/Images/black_level_dmd_pixel_sizes_" + std::to_wstring(d.index) + L".pgm";
    const Point<int, 2>& r = d.screenMap->getProjectorResolution();
    const int W = std::max(r.x, 0), H = std::max(r.y, 0);
    std::vector<long long> levels;
    levels.reserve(std::size_t(W) * std::size_t(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double c = d.screenMap->getRelativePixelSizeInverse({double(x), double(y)});
            c = c >= 0.25 ? std::min(c, 4.0) : 0.25;  // also a NaN becomes the small end
            // A logarithmic scale: the clamped ratio times 4 lies between 1 and 16, whose
            // logarithm to base 4 runs from 0 to 2 and is halved to 0..1. So 0.25 gives 0, 1 gives
            // trunc(127.5) = 127 and 4 gives 255, with doubling and halving equally far from the
            // middle.
            levels.push_back((long long)(std::trunc(std::log(4.0 * c) / std::log(4.0) * 0.5 * 255.0)));
        }
    if (!PlyraControl::writePlainPgm(narrow(path), W, H, levels, 255))
        LOG4CXX_WARN(logger, "cannot write the black-level diagnostic file " + narrow(path));
}

// ---- border samples and the simple-trace geometry ---------------------------------------------

void BlackLevelBlender::getDMDIntersectionSamplePoints(const Screen3DToDMDMap& map,
                                                       PerimeterPointCollection& collection) const {
    // Fills the collection in one of two ways: TestRamp and Uniform follow the actual outline
    // pixel by pixel, whereas other methods take fixed points on the projector's border and keep
    // those that reach the screen.
    const Point<int, 2>& r = map.getProjectorResolution();
    const PondOfMirrors& pond = map.getPondOfMirrors();
    if (blackLevelMethod == TestRamp || blackLevelMethod == Uniform) {
        // The order matters: the first call files a starting pixel in the collection, and the
        // second takes a front entry from those lists as the place to begin its walk.
        DMDScreenIntersectionPerimeterFinder::findStartingEdgePixel(0, r.x, 0, r.y, map, DMD, collection);
        DMDScreenIntersectionPerimeterFinder::findDMDScreenPerimeter(0, r.x, 0, r.y, map, DMD, collection);
        if (pond.top || pond.bottom || pond.left || pond.right) {
            // The second round uses the rectangle widened by the pond on each side. A projector
            // 100 pixels wide with 10 on the left and 5 on the right is traced from -10 to 105.
            const double xmin = -double(pond.left), xmax = double(r.x) + pond.right;
            const double ymin = -double(pond.top), ymax = double(r.y) + pond.bottom;
            DMDScreenIntersectionPerimeterFinder::findStartingEdgePixel(xmin, xmax, ymin, ymax, map, POM, collection);
            DMDScreenIntersectionPerimeterFinder::findDMDScreenPerimeter(xmin, xmax, ymin, ymax, map, POM, collection);
        }
        return;
    }
    const double W = r.x, H = r.y;
    // Corners are listed here, and the loops start at 8 and stop short of the far edge, so they do
    // not add a corner again. A 24 by 16 projector gives 4 corners, 4 points from x = 8 and 16,
    // and 2 from y = 8: ten in all.
    std::vector<Point<double, 2>> points{{0, 0}, {0, H}, {W, 0}, {W, H}};
    for (int x = 8; x < r.x; x += 8) {
        points.push_back({double(x), 0});
        points.push_back({double(x), H});
    }
    for (int y = 8; y < r.y; y += 8) {
        points.push_back({0, double(y)});
        points.push_back({W, double(y)});
    }
    for (const Point<double, 2>& p : points) {
        Point<double, 3> screen;
        if (map.mapDMDToScreen3D(p, screen) == 1) {
            PerimeterPoint point;
            point.dmdPoint = p;
            point.screenPoint = screen;
            point.type = DMD;
            collection.dmdBoundary.push_back(std::move(point));
        }
    }
}

BlackLevelBlender::FoundPointAdapter::FoundPointAdapter(std::deque<FoundPoint>& target, int dmdIndex,
                                                        const Point<int, 2>& resolution, bool pondTrace)
    : m_target(target), m_dmdIndex(dmdIndex), m_resolution(resolution), m_pondTrace(pondTrace) {}

void BlackLevelBlender::FoundPointAdapter::addPoint(const PerimeterPointSimple& point) {
    double weight = 0.0;
    if (m_pondTrace) {
        // In a pond trace the weight drops to 0 where the outline is a screen edge strictly inside
        // the active mirrors; elsewhere it is 1. With a resolution of 100 by 50, a screen-edge
        // point at (10, 10) gets 0 and one at (-3, 10) gets 1. A trace without pond keeps 0
        // throughout.
        const bool inside = point.dmdPoint.x > 0 && point.dmdPoint.x < m_resolution.x && point.dmdPoint.y > 0 &&
                            point.dmdPoint.y < m_resolution.y;
        weight = point.screenEdge && inside ? 0.0 : 1.0;
    }
    FoundPoint found;
    found.screenPoint = point.screenPoint;
    found.screenEdge = point.screenEdge;
    found.location = point.location;
    found.coverage.push_back(CoveringDMD{m_dmdIndex, 3, point.dmdPoint, weight});
    m_target.push_back(std::move(found));
}

// Works in three passes: trace the outlines, find which other DMDs cover each traced point, then
// mark where coverage starts and ends. Nothing is cleared, so calling it again appends new traces
// and markers to the existing ones.
void BlackLevelBlender::Geometry::buildGeometry(const std::vector<DMDInfo>& infos) {
    const std::size_t n = infos.size();
    if (dmds.size() < n)
        dmds.resize(n);
    for (auto& g : dmds)
        if (g.markers.size() < n)
            g.markers.resize(n);

    // Lengths of the traces before this call. Later passes begin there, so points from an earlier
    // call do not get their coverage entries or markers a second time.
    std::vector<std::size_t> dmdStart(n), pomStart(n);
    for (std::size_t d = 0; d < n; ++d) {
        const Screen3DToDMDMap& map = *infos[d].screenMap;
        const Point<int, 2>& r = map.getProjectorResolution();
        const PondOfMirrors& pond = map.getPondOfMirrors();
        dmdStart[d] = dmds[d].dmdTrace.size();
        pomStart[d] = dmds[d].pomTrace.size();
        FoundPointAdapter onDmd(dmds[d].dmdTrace, int(d), r, false);
        DMDScreenIntersectionPerimeterFinder::findPerimeter(0, r.x, 0, r.y, map, onDmd);
        if (pond.top || pond.bottom || pond.left || pond.right) {
            FoundPointAdapter onPond(dmds[d].pomTrace, int(d), r, true);
            DMDScreenIntersectionPerimeterFinder::findPerimeter(-double(pond.left), double(r.x) + pond.right,
                                                                -double(pond.top), double(r.y) + pond.bottom, map,
                                                                onPond);
        }
    }

    for (std::size_t d = 0; d < n; ++d)
        for (std::deque<FoundPoint>* trace : {&dmds[d].dmdTrace, &dmds[d].pomTrace})
            for (std::size_t t = (trace == &dmds[d].dmdTrace ? dmdStart[d] : pomStart[d]); t < trace->size(); ++t) {
                FoundPoint& point = (*trace)[t];
                for (std::size_t e = 0; e < n; ++e) {
                    if (e == d)
                        continue;
                    Point<double, 2> q;
                    const DMDMappingResult r = infos[e].screenMap->mapScreen3DToDMD(point.screenPoint, q);
                    // Other mapping results add no entry; the second member tells a hit on the DMD
                    // (0) from one on the pond (1).
                    if (r == OnDMD || r == OnPOM)
                        point.coverage.push_back(
                            CoveringDMD{int(e), r == OnDMD ? 0 : 1, q, infos[e].getRelativePixelSizeInverse(q)});
                }
            }

    // Along each trace, where each DMD's coverage begins and ends; the trace is closed.
    for (std::size_t s = 0; s < n; ++s) {
        for (std::deque<FoundPoint>* trace : {&dmds[s].dmdTrace, &dmds[s].pomTrace}) {
            const std::size_t first = trace == &dmds[s].dmdTrace ? dmdStart[s] : pomStart[s];
            if (trace->size() < first + 2)
                continue;
            auto listed = [](const FoundPoint& p) {
                std::set<int> set;
                for (const CoveringDMD& c : p.coverage)
                    set.insert(c.dmdIndex);
                return set;
            };
            // Both traces of s, and earlier calls, append to the same marker lists. These
            // positions find the first marker of the present trace for the wrap-around step.
            std::vector<std::size_t> firstMarker(n);
            for (std::size_t c = 0; c < n; ++c)
                firstMarker[c] = dmds[c].markers[s].size();
            std::set<int> previous;
            const std::set<int> atFirst = listed((*trace)[first]);
            for (std::size_t t = first; t < trace->size(); ++t) {
                const std::set<int> now = listed((*trace)[t]);
                for (int c : now) {
                    CoverageMarker marker;
                    // Stores the address of a deque element. Adding to the end of a deque leaves
                    // such addresses valid, but erasing or inserting in the middle of a trace
                    // would leave markers dangling.
                    marker.point = &(*trace)[t];
                    // At the first point it is not yet known whether the last point is covered
                    // too, so a start there is decided after the loop.
                    marker.startsHere = t != first && !previous.count(c);
                    dmds[std::size_t(c)].markers[s].push_back(marker);
                }
                // A DMD covered at the previous point and not here has that previous point's
                // marker as its newest one, so back() is the marker that becomes the end.
                if (t != first)
                    for (int c : previous)
                        if (!now.count(c))
                            dmds[std::size_t(c)].markers[s].back().endsHere = true;
                previous = now;
            }
            // Joins the last point to the first. If a DMD covers points 0, 1 and 4 of five, its
            // start is at 4 and its end at 1, and neither loop here sets a flag. A DMD that covers
            // the whole trace, as the traced one does, is given neither a start nor an end.
            for (int c : previous)
                if (!atFirst.count(c))
                    dmds[std::size_t(c)].markers[s].back().endsHere = true;
            for (int c : atFirst)
                if (!previous.count(c))
                    dmds[std::size_t(c)].markers[s][firstMarker[std::size_t(c)]].startsHere = true;
        }
    }
}

void BlackLevelBlender::buildComingSoon() {
    geometry.buildGeometry(dmdInfos);
}
