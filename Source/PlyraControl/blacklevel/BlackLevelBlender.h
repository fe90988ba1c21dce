#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blacklevel/DMDScreenIntersectionPerimeterFinder.h"
#include "PlyraControl/blacklevel/KDTree.h"
#include "Common/Point.h"
#include "Devices/Images.h"
#include <atomic>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Screen3DToDMDMap;
class image_t;

/// A pixel of an image format: Pixel<65, 1> is three 32-bit floats, red, green and blue.
template <int Format, int Count>
struct Pixel;

template <>
struct Pixel<65, 1> {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

/// "Pixel{r, g, b, }" with each channel in six decimals, for log lines.
PLYRACONTROL_EXPORT std::string formatPixel(const Pixel<65, 1>& pixel);

namespace BlackLevelBlending {

enum BlackLevelMethod : std::int32_t {
    BucketedEdges = 0,
    BucketedEdgesB = 1,
    NearestEdges = 2,
    TestRamp = 3,
    Uniform = 4,
};

/// One point of an outline of a DMD's overlap with another DMD, in the owning DMD's pixels.
struct OverlapPoint {
    Point<double, 2> point;
    PointType type = DMD;
    bool spansRow = true;
    EdgeBlockLocation location = Center;
};

}  // namespace BlackLevelBlending

/// Computes per-projector black-level lift images so that overlapping projectors show one even
/// black. Built from one screen-to-DMD map per projector id; the geometry (perimeters, edge
/// trees, overlaps) is fixed at construction. Nothing locks: the setters, updatePerDmdParams
/// and buildComingSoon run on the caller's thread and must not overlap a computation. The
/// computations (the images and text images) only read the blender; several may run at once,
/// each spreading its rows over workers. A lattice image's workers share only the lattice
/// samples where their stretches of regions meet, each computed once by whichever claims it
/// first; the image does not depend on which worker that is or on how far the others have got.
class PLYRACONTROL_EXPORT BlackLevelBlender {
public:
    struct PerDmdParams {
        float blackLevel = 0.0f;
        float gain = 1.0f;
        float tint[3] = {0.0f, 0.0f, 0.0f};
    };

    struct EdgeBucketPoint {
        Point<double, 3> screenPoint;
        Pixel<65, 1> realBlackLevel;
    };

    /// The pond points of one flat black level.
    struct EdgeBucket {
        Pixel<65, 1> flatBlackLevel;
        BlackLevelBlending::KDTree<EdgeBucketPoint> points;
    };

    struct DMDInfo {
        DMDInfo(int index, const std::wstring& id, const Pixel<65, 1>& blackLevel,
                std::shared_ptr<Screen3DToDMDMap> map, int dmdCount);
        DMDInfo(DMDInfo&&) noexcept = default;
        DMDInfo& operator=(DMDInfo&&) noexcept = default;

        /// Traces the DMD rectangle (0, width, 0, height) into `perimeters`.
        void buildPerimeterDMD();
        /// Traces the pond-of-mirrors rectangle into `perimeters` (the DMD rectangle when the
        /// pond is empty).
        void buildPerimeterPOM();
        void buildPerimeterCollection();
        /// True when the list for that DMD index in `overlaps` is not empty.
        bool overlapsWith(int dmdIndex) const;
        bool overlapsWith(const DMDInfo& other) const { return overlapsWith(other.index); }
        /// True in the four corner blocks of the pond.
        bool touchingPOM(const Point<double, 2>& point) const;
        double getRelativePixelSize(const Point<double, 2>& point) const;
        double getRelativePixelSizeInverse(const Point<double, 2>& point) const;

        int index = 0;
        float tint[3] = {0.0f, 0.0f, 0.0f};
        std::wstring id;
        Pixel<65, 1> blackLevel;
        double gain = 1.0;
        std::shared_ptr<Screen3DToDMDMap> screenMap;
        BlackLevelBlending::KDTree<Point<double, 3>> dmdEdgeTree;
        BlackLevelBlending::KDTree<Point<double, 3>> pomEdgeTree;
        BlackLevelBlending::PerimeterPointCollection perimeters;
        std::vector<std::vector<BlackLevelBlending::OverlapPoint>> overlaps;
    };

    /// The lift at one pixel corner of the brute-force lattice with its counters. A sample is
    /// computed once by whichever worker claims it (`state`: uncalculated, being computed,
    /// done) and published whole; `blackLevels` is read only once `state` says done.
    struct LatticeSample {
        enum State : std::uint8_t { Uncalculated = 0, Computing = 1, Done = 2 };

        Pixel<65, 1> blackLevels{-1.0f, -1.0f, -1.0f};
        std::atomic<std::uint16_t> directSamples{0};
        std::atomic<std::uint16_t> superSampledPixels{0};
        std::atomic<std::uint16_t> interpolatedPixels{0};
        std::atomic<std::uint16_t> averagedPixels{0};
        std::atomic<std::uint8_t> state{Uncalculated};
    };

    /// A point of a simple trace with every DMD that lights it (the traced DMD first).
    struct FoundPoint {
        Point<double, 3> screenPoint;
        bool screenEdge = false;
        BlackLevelBlending::EdgeBlockLocation location = BlackLevelBlending::Center;
        std::vector<BlackLevelBlending::CoveringDMD> coverage;
    };

    /// Marks one point of a trace where a DMD's coverage begins or ends along the outline.
    struct CoverageMarker {
        const FoundPoint* point = nullptr;
        bool startsHere = false;
        bool endsHere = false;
    };

    /// Receives the simple trace of one DMD rectangle into a list of found points.
    class PLYRACONTROL_EXPORT FoundPointAdapter
        : public BlackLevelBlending::DMDScreenIntersectionPerimeterFinder::ContainerInterface {
    public:
        /// `pondTrace`: the weight of the DMD's own entry is 1 (0 for a screen-edge point
        /// inside the active area) instead of 0.
        FoundPointAdapter(std::deque<FoundPoint>& target, int dmdIndex, const Point<int, 2>& resolution,
                          bool pondTrace);
        void addPoint(const BlackLevelBlending::PerimeterPointSimple& point) override;

    private:
        std::deque<FoundPoint>& m_target;
        int m_dmdIndex;
        Point<int, 2> m_resolution;
        bool m_pondTrace;
    };

    /// The simple traces of every DMD and, per traced DMD, where the others' coverage begins
    /// and ends. Lists are deques so that markers keep pointing at their points.
    struct Geometry {
        struct DMDGeometry {
            std::deque<FoundPoint> dmdTrace;
            std::deque<FoundPoint> pomTrace;
            std::vector<std::vector<CoverageMarker>> markers;  ///< one list per traced DMD index
        };
        /// Appends the traces of every DMD and their coverage markers.
        void buildGeometry(const std::vector<DMDInfo>& dmdInfos);

        std::vector<DMDGeometry> dmds;
    };

    static constexpr std::int32_t LatticeSampleSpacing = 4;
    static constexpr std::int32_t SuperSampleFrequency = 4;
    static constexpr std::int32_t UncalculatedLatticePoint = -1;

    /// One DMD per map entry, indexed in key order; traces every DMD and builds the overlaps.
    /// A trace that fails ("Run Gather first") propagates and no blender is made.
    explicit BlackLevelBlender(const std::map<std::wstring, std::shared_ptr<Screen3DToDMDMap>>& maps);
    virtual ~BlackLevelBlender();

    /// Percent 0 to 100, stored as a fraction in a float.
    virtual bool setPercentIncreaseOnMaxBlackLevel(double percent);
    virtual double getPercentIncreaseOnMaxBlackLevel() const;
    virtual bool setBlackLevelMethod(BlackLevelBlending::BlackLevelMethod method);
    virtual BlackLevelBlending::BlackLevelMethod getBlackLevelMethod();
    virtual bool setApplyPixelSizeCompensation(bool apply);
    virtual bool getApplyPixelSizeCompensation() const;
    virtual bool setSmoothingDistance(double distance);
    virtual double getSmoothingDistance() const;
    virtual std::vector<BlackLevelBlending::PerimeterPointCollection> getPerimeterCollections();
    virtual std::map<int, std::wstring> getindex2id();
    /// Takes one entry per DMD: level = blackLevel - tint per channel; rebuilds the edge
    /// buckets. A wrong count or an unknown id changes nothing and answers false.
    virtual bool updatePerDmdParams(const std::map<std::wstring, PerDmdParams>& params);

    /// Ids of the DMDs whose overlap list on the named DMD is not empty (the DMD itself too).
    std::vector<std::wstring> getOverlapsFor(const std::wstring& id) const;
    /// Bytes the pixel-size diagnostic export would add under the folder.
    std::int64_t getBlackLevelImageExportEstimatedAddedSize(const std::wstring& folder) const;

    /// A format-65 image of the DMD's resolution filled with its tint; an unknown id logs a
    /// warning and gives an empty image.
    image_t justTintIt(const std::wstring& id);

    /// The projector's black-level image by the current method as a device image (the largest
    /// of the three channels per pixel); null for an unknown id or method. Errors of the
    /// computation reach the caller.
    std::unique_ptr<GrayscaleImage> calculateBlackLevelBlend(const std::wstring& id);
    /// The same image as computed (format 65, or 67 for the test ramp); an empty image for an
    /// unknown id or method.
    image_t calculateBlackLevelBlendColor(const std::wstring& id);

    /// Diagnostic text images under `dir`/Images (a folder the caller makes): per ordered pair
    /// of DMDs the other's overlap points on each DMD, per DMD the overlap runs by type, and
    /// per DMD the relative pixel sizes. A file that cannot be opened is skipped with a warning.
    void rasterDMDIntersections(const std::wstring& dir);
    void rasterDMDOverlaps(const std::wstring& dir);
    void rasterDMDPixelSizes(const std::wstring& dir);

    /// Appends the simple traces of every DMD and their coverage markers to `geometry`.
    void buildComingSoon();
    const Geometry& getGeometry() const { return geometry; }

    static Point<float, 3> asPoint(const Pixel<65, 1>& pixel) { return {pixel.red, pixel.green, pixel.blue}; }
    static Pixel<65, 1> asColor(const Point<float, 3>& point) { return {point.x, point.y, point.z}; }

protected:
    /// No DMDs, default parameters, all four extremes 0, thresholds 1e-5.
    BlackLevelBlender();

    void buildGeometry();
    void initializeEdgeKDTrees();
    void buildOverlaps();
    void bucketizeEdges();
    /// The black level present at a perimeter point of DMD `dmdIndex`, weighted by relative
    /// pixel size; `count` receives the DMDs summed, `flat` (when given) the plain sum.
    Pixel<65, 1> calculateRawBlackLevel(int dmdIndex, const BlackLevelBlending::PerimeterPoint& point, int& count,
                                        Pixel<65, 1>* flat = nullptr) const;
    /// The test ramp (format 67): eleven falling steps from the percent increase down to
    /// smoothing distance / 100; with pixel-size compensation the lower half rises instead.
    image_t calcTestRamp(int dmdIndex);
    /// The uniform lift (method Uniform): every pixel the DMD covers is lifted toward one
    /// common target, the reference black level plus the percent increase; the part of it not
    /// yet supplied by the black light of the covering DMDs is shared among the DMDs whose
    /// active mirrors cover the pixel. Owned array of 3 x width x height floats.
    std::unique_ptr<float[]> calculateUniformBlackLevel_buffer(int dmdIndex, int& width, int& height);
    /// The same as a format-65 image.
    image_t calculateUniformBlackLevelImage(int dmdIndex);
    /// The lift of DMD `dmdIndex` at a DMD point (methods NearestEdges, or through
    /// calcSinglePointBlackLevels2 the bucketed ones); `screen` receives where it lands.
    /// Reads only: may run on many threads at once.
    Pixel<65, 1> calcSinglePointBlackLevels(const Point<double, 2>& point, int dmdIndex,
                                            Point<double, 3>& screen) const;
    /// The lift from the edge buckets.
    Pixel<65, 1> calcSinglePointBlackLevels2(const Point<double, 2>& point, int dmdIndex,
                                             Point<double, 3>& screen) const;
    /// Computes and publishes the lattice sample at (x, y) of DMD `dmdIndex` if no worker has
    /// claimed it yet; answers whether this call did. Any worker thread.
    bool claimLatticeSample(LatticeSample& sample, int x, int y, int dmdIndex) const;
    /// The pixels of one lattice region into `out` (row stride 4), completing lattice samples
    /// where the region is not smooth. Workers may share the region's top and bottom rows.
    void calculatePixelBlackLevelsForLatticeRegion(std::vector<LatticeSample>& lattice, int x0, int y0, int width,
                                                   int regionWidth, int regionHeight, int dmdIndex,
                                                   Point<float, 3>* out) const;
    /// The same on a lattice of (width + 1) samples per row that starts at `lattice`.
    void calculatePixelBlackLevelsForLatticeRegion(LatticeSample* lattice, int x0, int y0, int width, int regionWidth,
                                                   int regionHeight, int dmdIndex, Point<float, 3>* out) const;
    /// The same with the four corners of the smoothness test given (c00, c10, c01, c11).
    void calculatePixelBlackLevelsForLatticeRegion(LatticeSample* lattice, int x0, int y0, int width, int regionWidth,
                                                   int regionHeight, int dmdIndex, const Pixel<65, 1> corners[4],
                                                   Point<float, 3>* out) const;
    /// The lattice image (methods 0 to 2), format 65.
    image_t calculateBruteForceImage(int dmdIndex);
    /// Format 1: each channel of the buffer over `scale` times the reference level, as a byte.
    image_t createDiagnosticImageOfNormalizedBlend(const std::vector<Point<float, 3>>& buffer, double scale, int width,
                                                   int height) const;
    /// Format 1, one pixel per lattice sample: red super-sampled, green interpolated or
    /// averaged, blue direct samples (0, 128 or 255 for none, one, more).
    image_t createDiagnosticImageOfSampleTypes(const std::vector<LatticeSample>& lattice, int width, int height) const;
    /// The same on `count` samples from `lattice`.
    image_t createDiagnosticImageOfSampleTypes(const LatticeSample* lattice, std::size_t count, int width,
                                               int height) const;
    /// Writes the normalized-blend and sample-type bitmaps of one computation under
    /// "logging.ImageDirectory"/BLB; a folder or file that cannot be written is a warning.
    void saveDiagnosticImages(const DMDInfo& info, const std::vector<Point<float, 3>>& buffer,
                              const LatticeSample* lattice, int width, int height) const;
    /// Points of the DMD's border that land on the screen, into `collection` (for the ramp
    /// and uniform methods, the traces instead).
    void getDMDIntersectionSamplePoints(const Screen3DToDMDMap& map,
                                        BlackLevelBlending::PerimeterPointCollection& collection) const;
    void rasterDMDIntersections(const std::wstring& dir, const DMDInfo& info);
    void rasterDMDOverlapsToPPM(std::ostream& out, const DMDInfo& info);
    void rasterDMDPixelSizes(const std::wstring& dir, const DMDInfo& info);

    void test_setOverlaps(int index, std::vector<std::vector<BlackLevelBlending::OverlapPoint>> lists);

    std::vector<DMDInfo>& getDMDInfos() { return dmdInfos; }
    Pixel<65, 1>& getMaxFlatBlackLevel() { return maxFlatBlackLevel; }
    Pixel<65, 1>& getMaxRealBlackLevel() { return maxRealBlackLevel; }

    BlackLevelBlending::BlackLevelMethod blackLevelMethod = BlackLevelBlending::NearestEdges;
    double smoothingDistance = 0.0;
    bool applyPixelSizeCompensation = false;
    float percentIncreaseOnMaxBlackLevel = 0.0f;
    Pixel<65, 1> maxRealBlackLevel{0, 0, 0};
    Pixel<65, 1> maxFlatBlackLevel{0, 0, 0};
    Pixel<65, 1> minRealBlackLevel{1, 1, 1};
    Pixel<65, 1> minFlatBlackLevel{1, 1, 1};
    double errorNeededToDirectPixelSample = 1e-5;
    double errorNeededToSubPixelSample = 1e-5;
    std::vector<DMDInfo> dmdInfos;
    std::vector<EdgeBucket> edgeBuckets;
    std::map<std::wstring, int> id2index;
    std::map<int, std::wstring> index2id;
    Geometry geometry;

private:
    // The lattice of the last brute-force image, kept for the next one of its size; shared by
    // copies of the blender, guarded by a mutex of its own (BlackLevelBlenderComputation.cpp).
    struct SpareLattice;
    static std::shared_ptr<SpareLattice> makeSpareLattice();
    std::shared_ptr<SpareLattice> m_spareLattice = makeSpareLattice();
};
