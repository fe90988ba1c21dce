// The black-level lift at single points and the brute-force lattice image of one DMD.

#include "PlyraControl/blacklevel/BlackLevelBlender.h"

#include "PlyraControl/blacklevel/LevelArithmetic.h"
#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/ParallelFor.h"
#include "devflags/DeveloperSettings.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

using namespace BlackLevelBlending;
using namespace BlackLevelBlending::LevelArithmetic;

namespace {

// The regions of one task of the lattice image, a stretch of a row of regions.
constexpr int RegionsPerTask = 16;

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraControl.BlackLevelBlender");

const DeveloperSettings::Boolean saveBLBDiagnosticImages("saveBLBDiagnosticImages");

double distance(const Point<double, 3>& a, const Point<double, 3>& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// 3t^2 - 2t^3 for t = d / range inside [0, range), 1 elsewhere (and for a range of 0).
double smoothStepWeight(double d, double range) {
    if (d >= 0.0 && d < range) {
        const double t = d / range;
        return 3.0 * t * t - 2.0 * t * t * t;
    }
    return 1.0;
}

// Where this thread's last search in each DMD's edge and pond trees ended, by DMD index, and in
// each bucket of pond points: the points of a region follow each other closely, so each search
// starts bounded by the distance to the value the last one found (KDTree::nearest with a hint),
// which answers the same value. Per thread, so that no search waits for another; an index left
// from another tree only bounds less.
struct EdgeHints {
    std::vector<std::size_t> edge;
    std::vector<std::size_t> pond;
    std::vector<std::size_t> bucket;  // by the index of the bucket of pond points
};
thread_local EdgeHints edgeHints;

std::size_t& hintOf(std::vector<std::size_t>& hints, int dmdIndex) {
    const std::size_t at = dmdIndex < 0 ? 0 : std::size_t(dmdIndex);
    if (hints.size() <= at)
        hints.resize(at + 1, std::size_t(-1));
    return hints[at];
}

// How much a DMD's light counts at the screen point s: the smooth step of the distance to its
// own edge, or all of it when the DMD has no edge (it is lit everywhere).
template <class DMD>
double edgeWeight(const DMD& dmd, const Point<double, 3>& s, double range) {
    if (!dmd.dmdEdgeTree.root())
        return 1.0;
    return smoothStepWeight(distance(s, dmd.dmdEdgeTree.nearest(s, hintOf(edgeHints.edge, dmd.index))), range);
}

// Per channel, 1 at distance 0 falling smoothly to 0 at (level / reference) * range. A
// channel whose reference is 0 has no finite falloff distance and gets 0.
Level edgeFalloff(double d, double range, const Level& level, const Level& reference) {
    auto channel = [&](float l, float q) -> float {
        if (q == 0.0f)
            return 0.0f;
        const double D = (double(l) / double(q)) * range;
        if (d >= 0.0 && D > d) {
            const double t = d / D;
            return float(1.0 - (3.0 * t * t - 2.0 * t * t * t));
        }
        return 0.0f;
    };
    return {channel(level.red, reference.red), channel(level.green, reference.green),
            channel(level.blue, reference.blue)};
}

// The standard deviation of four values.
double sampleSpread(double a, double b, double c, double d) {
    const double m = (a + b + c + d) / 4.0;
    return 0.5 * std::sqrt((a - m) * (a - m) + (b - m) * (b - m) + (c - m) * (c - m) + (d - m) * (d - m));
}

double spreadOf(const Level& a, const Level& b, const Level& c, const Level& d) {
    return std::max({sampleSpread(a.red, b.red, c.red, d.red), sampleSpread(a.green, b.green, c.green, d.green),
                     sampleSpread(a.blue, b.blue, c.blue, d.blue)});
}

// (P / M * C + 1) * B per channel; a channel whose reference M is 0 has no defined target
// and the caller sets its lift to 0.
float target(float P, float M, float C, float B) {
    return M == 0.0f ? 0.0f : (P / M * C + 1.0f) * B;
}

// The lift (T - A) * ratio * size * gain of one channel, clamped; 0 where M is 0.
float lift(float T, float A, float M, double ratio, double size, double gain) {
    if (M == 0.0f)
        return 0.0f;
    return clamp01(float(double(float(double(float(double(T - A) * ratio)) * size)) * gain));
}

using Sample = BlackLevelBlender::LatticeSample;

// The sample's value when it is complete, else the uncalculated value in every channel.
Level readSample(const Sample& sample) {
    if (sample.state.load(std::memory_order_acquire) == Sample::Done)
        return sample.blackLevels;
    return grey(float(BlackLevelBlender::UncalculatedLatticePoint));
}

// The samples of one image's lattice, made a row per task: touching some 50 MB for the first
// time on one thread would be a serial stretch as long as a tenth of the image's work on eight.
class LatticeStorage {
public:
    LatticeStorage(std::size_t stride, std::size_t rows)
        : m_samples(static_cast<Sample*>(::operator new(stride* rows * sizeof(Sample)))), m_stride(stride),
          m_rows(rows) {
        reset();
    }
    ~LatticeStorage() { ::operator delete(m_samples); }
    LatticeStorage(const LatticeStorage&) = delete;
    LatticeStorage& operator=(const LatticeStorage&) = delete;

    Sample* data() const { return m_samples; }
    bool fits(std::size_t stride, std::size_t rows) const { return m_stride == stride && m_rows == rows; }
    // Every sample as made (uncalculated, no counts), a row per task.
    void reset() {
        Common::parallelFor(0, static_cast<int>(m_rows), [&](int row) {
            Sample* first = m_samples + std::size_t(row) * m_stride;
            for (std::size_t i = 0; i < m_stride; ++i)
                new (first + i) Sample();
        });
    }

private:
    static_assert(std::is_trivially_destructible_v<Sample>, "the samples are freed without destructors");
    Sample* m_samples;
    std::size_t m_stride;
    std::size_t m_rows;
};

}  // namespace

// The lattice of the last brute-force image, for the next one of its size: its 50 MB made anew
// every time would cost a page fault every 4 kB, and giving them back to the system stops every
// thread of the process while the pages go. Computations that run at once take it in turn; one
// that finds it taken or of another size makes its own, and the last to end keeps its own.
struct BlackLevelBlender::SpareLattice {
    std::mutex mutex;
    std::unique_ptr<LatticeStorage> storage;  // guarded by mutex
};

std::shared_ptr<BlackLevelBlender::SpareLattice> BlackLevelBlender::makeSpareLattice() {
    return std::make_shared<SpareLattice>();
}

Pixel<65, 1> BlackLevelBlender::calcSinglePointBlackLevels(const Point<double, 2>& p, int dmdIndex,
                                                           Point<double, 3>& s) const {
    if (blackLevelMethod == BucketedEdges || blackLevelMethod == BucketedEdgesB)
        return calcSinglePointBlackLevels2(p, dmdIndex, s);
    const DMDInfo& d = dmdInfos[std::size_t(dmdIndex)];
    if (d.screenMap->mapDMDToScreen3D(p, s) == 0 || d.gain == 0.0)
        return grey(0);
    const Level& M = applyPixelSizeCompensation ? maxRealBlackLevel : maxFlatBlackLevel;
    const double S = smoothingDistance;
    Level A = grey(0), B = grey(0), C = grey(0);
    int n = 0;
    double W = 0.0, wd = 0.0;
    for (std::size_t k = 0; k < dmdInfos.size(); ++k) {
        if (!d.overlapsWith(int(k)))
            continue;
        const DMDInfo& K = dmdInfos[k];
        if (int(k) == dmdIndex) {
            const double g = applyPixelSizeCompensation ? d.getRelativePixelSizeInverse(p) : 1.0;
            A = plus(A, times(d.blackLevel, g));
            B = plus(B, times(d.blackLevel, g));
            ++n;
            wd = d.touchingPOM(p) ? 0.0 : g * edgeWeight(d, s, S);
            continue;
        }
        Point<double, 2> q{0.0, 0.0};
        const DMDMappingResult r = K.screenMap->mapScreen3DToDMD(s, q);
        double h = applyPixelSizeCompensation ? K.getRelativePixelSizeInverse(q) : 1.0;
        if (r == OnDMD && K.gain != 0.0) {
            A = plus(A, times(K.blackLevel, h));
            B = plus(B, times(K.blackLevel, h));
            C = plus(C, grey(1));
            ++n;
            W += h * edgeWeight(K, s, S);
        } else if (r == OnDMD || r == OnPOM) {
            A = plus(A, times(K.blackLevel, h));
            B = plus(B, times(K.blackLevel, h));
            C = plus(C, grey(1));
        } else if (K.pomEdgeTree.root()) {
            const Point<double, 3>& e = K.pomEdgeTree.nearest(s, hintOf(edgeHints.pond, K.index));
            Point<double, 2> onK{0.0, 0.0};
            K.screenMap->mapScreen3DToDMD(e, onK);
            h = applyPixelSizeCompensation ? K.getRelativePixelSizeInverse(onK) : 1.0;
            const Level level = times(K.blackLevel, h);
            const Level f = edgeFalloff(distance(s, e), S, level, M);
            B = plus(B, {level.red * f.red, level.green * f.green, level.blue * f.blue});
            C = plus(C, f);
        }
    }
    C = {std::min(C.red, 1.0f), std::min(C.green, 1.0f), std::min(C.blue, 1.0f)};
    W += wd;
    const float P = percentIncreaseOnMaxBlackLevel;
    const Level T = {target(P, M.red, C.red, B.red), target(P, M.green, C.green, B.green),
                     target(P, M.blue, C.blue, B.blue)};
    // No DMD that counts (n = 0, possible only where the DMD's own list is empty): no share.
    const double ratio = W != 0.0 ? wd / W : (n > 0 ? 1.0 / double(n) : 0.0);
    const double size = applyPixelSizeCompensation ? d.getRelativePixelSize(p) : 1.0;
    return {lift(T.red, A.red, M.red, ratio, size, d.gain), lift(T.green, A.green, M.green, ratio, size, d.gain),
            lift(T.blue, A.blue, M.blue, ratio, size, d.gain)};
}

Pixel<65, 1> BlackLevelBlender::calcSinglePointBlackLevels2(const Point<double, 2>& p, int dmdIndex,
                                                            Point<double, 3>& s) const {
    const DMDInfo& d = dmdInfos[std::size_t(dmdIndex)];
    if (d.screenMap->mapDMDToScreen3D(p, s) == 0 || d.gain == 0.0)
        return grey(0);
    const Level& M = applyPixelSizeCompensation ? maxRealBlackLevel : maxFlatBlackLevel;
    const double S = smoothingDistance;
    Level V = grey(0);
    for (std::size_t b = 0; b < edgeBuckets.size(); ++b) {
        const EdgeBucket& bucket = edgeBuckets[b];
        const EdgeBucketPoint& e = bucket.points.nearest(s, hintOf(edgeHints.bucket, int(b)));
        const Level& L = applyPixelSizeCompensation ? maxRealBlackLevel : bucket.flatBlackLevel;
        const Level f = edgeFalloff(distance(s, e.screenPoint), S, L, M);
        V = {std::max(V.red, f.red * L.red), std::max(V.green, f.green * L.green), std::max(V.blue, f.blue * L.blue)};
    }
    Level A = grey(0);
    int n = 0;
    double W = 0.0, wd = 0.0;
    for (std::size_t k = 0; k < dmdInfos.size(); ++k) {
        if (!d.overlapsWith(int(k)))
            continue;
        const DMDInfo& K = dmdInfos[k];
        if (int(k) == dmdIndex) {
            const double g = applyPixelSizeCompensation ? d.getRelativePixelSizeInverse(p) : 1.0;
            A = plus(A, times(d.blackLevel, g));
            ++n;
            wd = d.touchingPOM(p) ? 0.0 : g * edgeWeight(d, s, S);
            continue;
        }
        Point<double, 2> q{0.0, 0.0};
        const DMDMappingResult r = K.screenMap->mapScreen3DToDMD(s, q);
        const double h = applyPixelSizeCompensation ? K.getRelativePixelSizeInverse(q) : 1.0;
        if (r == OnDMD && K.gain != 0.0) {
            A = plus(A, times(K.blackLevel, h));
            ++n;
            W += h * edgeWeight(K, s, S);
        } else if (r == OnDMD || r == OnPOM) {
            A = plus(A, times(K.blackLevel, h));
        }
    }
    const float P = percentIncreaseOnMaxBlackLevel;
    const Level T = {target(P, M.red, 1.0f, V.red), target(P, M.green, 1.0f, V.green), target(P, M.blue, 1.0f, V.blue)};
    const double all = W + wd;
    const double ratio = all != 0.0 ? wd / all : (n > 0 ? 1.0 / double(n) : 0.0);
    const double size = applyPixelSizeCompensation ? d.getRelativePixelSize(p) : 1.0;
    return {lift(T.red, A.red, M.red, ratio, size, d.gain), lift(T.green, A.green, M.green, ratio, size, d.gain),
            lift(T.blue, A.blue, M.blue, ratio, size, d.gain)};
}

void BlackLevelBlender::calculatePixelBlackLevelsForLatticeRegion(std::vector<LatticeSample>& lattice, int x0, int y0,
                                                                  int w, int rw, int rh, int dmdIndex,
                                                                  Point<float, 3>* out) const {
    calculatePixelBlackLevelsForLatticeRegion(lattice.data(), x0, y0, w, rw, rh, dmdIndex, out);
}

void BlackLevelBlender::calculatePixelBlackLevelsForLatticeRegion(LatticeSample* lattice, int x0, int y0, int w, int rw,
                                                                  int rh, int dmdIndex, Point<float, 3>* out) const {
    const std::size_t stride = std::size_t(w) + 1;
    auto at = [&](int x, int y) -> LatticeSample& { return lattice[std::size_t(x) + std::size_t(y) * stride]; };

    const Level corners[4] = {readSample(at(x0, y0)), readSample(at(x0 + rw, y0)), readSample(at(x0, y0 + rh)),
                              readSample(at(x0 + rw, y0 + rh))};
    calculatePixelBlackLevelsForLatticeRegion(lattice, x0, y0, w, rw, rh, dmdIndex, corners, out);
}

bool BlackLevelBlender::claimLatticeSample(LatticeSample& sample, int x, int y, int dmdIndex) const {
    std::uint8_t state = sample.state.load(std::memory_order_acquire);
    if (state != LatticeSample::Uncalculated ||
        !sample.state.compare_exchange_strong(state, LatticeSample::Computing, std::memory_order_acq_rel))
        return false;
    Point<double, 3> scratch{0.0, 0.0, 0.0};
    sample.blackLevels = calcSinglePointBlackLevels({double(x), double(y)}, dmdIndex, scratch);
    sample.directSamples.fetch_add(1, std::memory_order_relaxed);
    sample.state.store(LatticeSample::Done, std::memory_order_release);
    return true;
}

void BlackLevelBlender::calculatePixelBlackLevelsForLatticeRegion(LatticeSample* lattice, int x0, int y0, int w, int rw,
                                                                  int rh, int dmdIndex, const Pixel<65, 1> corners[4],
                                                                  Point<float, 3>* out) const {
    const std::size_t stride = std::size_t(w) + 1;
    auto at = [&](int x, int y) -> LatticeSample& { return lattice[std::size_t(x) + std::size_t(y) * stride]; };

    // Computes an uncalculated sample once: the worker that claims it computes and publishes
    // it; one that finds it being computed waits for it.
    auto complete = [&](int x, int y) -> Level {
        LatticeSample& sample = at(x, y);
        if (claimLatticeSample(sample, x, y, dmdIndex))
            return sample.blackLevels;
        while (sample.state.load(std::memory_order_acquire) != LatticeSample::Done)
            std::this_thread::yield();
        return sample.blackLevels;
    };

    const Level &c00 = corners[0], &c10 = corners[1], &c01 = corners[2], &c11 = corners[3];
    const double spread = spreadOf(c00, c10, c01, c11);
    const bool smooth = spread < errorNeededToDirectPixelSample;

    if (!smooth)
        for (int j = y0; j <= y0 + rh; ++j)
            for (int i = x0; i <= x0 + rw; ++i)
                complete(i, j);

    for (int j = y0; j < y0 + rh; ++j) {
        for (int i = x0; i < x0 + rw; ++i) {
            Point<float, 3>& value = out[(j - y0) * 4 + (i - x0)];
            if (smooth) {
                const double fx = (double(i - x0) + 0.5) / double(rw);
                const double fy = (double(j - y0) + 0.5) / double(rh);
                auto mix = [&](float a00, float a10, float a01, float a11) {
                    return float((a00 * (1.0 - fx) + a10 * fx) * (1.0 - fy) + (a01 * (1.0 - fx) + a11 * fx) * fy);
                };
                value = {mix(c00.red, c10.red, c01.red, c11.red), mix(c00.green, c10.green, c01.green, c11.green),
                         mix(c00.blue, c10.blue, c01.blue, c11.blue)};
                at(i, j).interpolatedPixels.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            const Level q00 = complete(i, j), q10 = complete(i + 1, j);
            const Level q01 = complete(i, j + 1), q11 = complete(i + 1, j + 1);
            const Level corners = plus(plus(q00, q10), plus(q01, q11));
            if (errorNeededToSubPixelSample > spreadOf(q00, q10, q01, q11)) {
                value = {corners.red * 0.25f, corners.green * 0.25f, corners.blue * 0.25f};
                at(i, j).averagedPixels.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            // The twelve inner points of the 4 x 4 sub-grid; its corners are the pixel's own.
            static const int subSamples[12][2] = {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1},
                                                  {0, 2}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}};
            Level sum = corners;
            for (const auto& ml : subSamples) {
                Point<double, 3> scratch{0.0, 0.0, 0.0};
                const Point<double, 2> point{double(i) + double(ml[0]) / SuperSampleFrequency,
                                             double(j) + double(ml[1]) / SuperSampleFrequency};
                sum = plus(sum, calcSinglePointBlackLevels(point, dmdIndex, scratch));
            }
            value = {sum.red * 0.0625f, sum.green * 0.0625f, sum.blue * 0.0625f};
            at(i, j).superSampledPixels.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

image_t BlackLevelBlender::calculateBruteForceImage(int dmdIndex) {
    const DMDInfo& d = dmdInfos.at(std::size_t(dmdIndex));
    const Point<int, 2>& r = d.screenMap->getProjectorResolution();
    const int w = std::max(r.x, 0), h = std::max(r.y, 0);
    image_t image(RGB_FLOAT, w, h);
    if (maxFlatBlackLevel.red == 0.0f && maxFlatBlackLevel.green == 0.0f && maxFlatBlackLevel.blue == 0.0f) {
        LOG4CXX_WARN(logger, "maximum black level among projectors is zero, so no work needs to be done.");
        image.zeroPixels();
        return image;
    }
    if (!image.hasPixels())
        return image;

    // The regions write the image's pixels (red, green, blue floats) themselves: a buffer and a
    // copy would be a serial stretch as long as a good part of the parallel work on many threads.
    float* pixels = reinterpret_cast<float*>(image.pixels());
    const std::size_t stride = std::size_t(w) + 1;
    const std::size_t latticeRows = std::size_t(h) + 1;
    std::unique_ptr<LatticeStorage> storage;
    {
        const std::lock_guard<std::mutex> lock(m_spareLattice->mutex);
        if (m_spareLattice->storage && m_spareLattice->storage->fits(stride, latticeRows))
            storage = std::move(m_spareLattice->storage);
    }
    if (storage)
        storage->reset();
    else
        storage = std::make_unique<LatticeStorage>(stride, latticeRows);
    LatticeSample* lattice = storage->data();
    const auto at = [&](int x, int y) -> LatticeSample& { return lattice[std::size_t(x) + std::size_t(y) * stride]; };

    // Every fourth corner of every fourth row from x = first to x = last, computed once by
    // whichever stretch of regions asks for it first: the stretches above and below a row of
    // corners, and those on either side of a corner, share it.
    const auto cornerRow = [&](int y, int first, int last) {
        for (int x = first; x <= last; x += LatticeSampleSpacing)
            claimLatticeSample(at(x, y), x, y, dmdIndex);
        for (int x = first; x <= last; x += LatticeSampleSpacing)
            while (at(x, y).state.load(std::memory_order_acquire) != LatticeSample::Done)
                std::this_thread::yield();
    };

    // The regions in stretches of a row of regions, each stretch with its corners: one loop, so
    // that no thread waits for the corners of the whole image before its regions. A whole row
    // would be too coarse a task: where the regions near an edge are super-sampled, one row
    // costs as much as ten others, and the thread that takes the last of those rows keeps the
    // others waiting.
    const int regionRows = (h + LatticeSampleSpacing - 1) / LatticeSampleSpacing;
    const int regionColumns = (w + LatticeSampleSpacing - 1) / LatticeSampleSpacing;
    const int stretches = (regionColumns + RegionsPerTask - 1) / RegionsPerTask;
    const Level uncalculated = grey(float(UncalculatedLatticePoint));
    Common::parallelFor(0, regionRows * stretches, [&](int task) {
        const int y0 = (task / stretches) * LatticeSampleSpacing;
        const int rh = std::min(LatticeSampleSpacing, h - y0);
        const int xBegin = (task % stretches) * RegionsPerTask * LatticeSampleSpacing;
        const int xEnd = std::min(w, xBegin + RegionsPerTask * LatticeSampleSpacing);
        cornerRow(y0, xBegin, xEnd);
        if (y0 + LatticeSampleSpacing <= h)
            cornerRow(y0 + LatticeSampleSpacing, xBegin, xEnd);
        Point<float, 3> block[16];
        for (int x0 = xBegin; x0 < xEnd; x0 += LatticeSampleSpacing) {
            const int rw = std::min(LatticeSampleSpacing, w - x0);
            std::fill(std::begin(block), std::end(block), Point<float, 3>{0.0f, 0.0f, 0.0f});
            // The last column and row of corners, where the size is not a multiple of the step,
            // count as uncalculated: a neighbouring row of regions may or may not have
            // completed them by now, and the image must not depend on which.
            const bool farColumn = rw < LatticeSampleSpacing, farRow = rh < LatticeSampleSpacing;
            const Level corners[4] = {readSample(at(x0, y0)), farColumn ? uncalculated : readSample(at(x0 + rw, y0)),
                                      farRow ? uncalculated : readSample(at(x0, y0 + rh)),
                                      farColumn || farRow ? uncalculated : readSample(at(x0 + rw, y0 + rh))};
            calculatePixelBlackLevelsForLatticeRegion(lattice, x0, y0, w, rw, rh, dmdIndex, corners, block);
            for (int y = y0; y < y0 + rh; ++y)
                for (int x = x0; x < x0 + rw; ++x) {
                    const Point<float, 3>& v = block[(y - y0) * 4 + (x - x0)];
                    float* pixel = pixels + 3 * (std::size_t(x) + std::size_t(y) * std::size_t(w));
                    pixel[0] = clamp01(v.x);
                    pixel[1] = clamp01(v.y);
                    pixel[2] = clamp01(v.z);
                }
        }
    });

    if (saveBLBDiagnosticImages.value()) {
        std::vector<Point<float, 3>> buffer(std::size_t(w) * std::size_t(h));
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
        saveDiagnosticImages(d, buffer, lattice, w, h);
    }
    {
        const std::lock_guard<std::mutex> lock(m_spareLattice->mutex);
        m_spareLattice->storage = std::move(storage);
    }
    return image;
}
