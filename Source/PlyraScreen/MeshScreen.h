#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/KDTree.h"
#include "PlyraScreen/RegionMap.h"
#include "PlyraScreen/ScreenGeometry.h"
#include "PlyraScreen/Triangle.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace PlyraScreen {

class RayScene;

/// A screen given as a triangle mesh, ray-cast through a scene of its own. Subclasses fill
/// `m_triangles` from a file and call addScreenToScene(). Screen coordinates come from the
/// corners' UVs; beyond the mesh they are extrapolated from nearby triangles.
///
/// After the mesh is built the const queries may run on any number of threads: the trees,
/// the region map, the boundary and the scene are only read then, the grid cache is guarded
/// by a lock of its own, and the UV-to-point cache is kept per thread (no lock, no sharing).
/// Building and reshaping must not overlap queries.
class PLYRASCREEN_EXPORT MeshScreen : public ScreenGeometry {
public:
    /// One entry of the UV-to-point cache.
    struct MappingInto3D {
        enum class State {
            OnScreen = 0,      ///< the UV lay in a triangle; `point` is on the mesh
            Extrapolated = 1,  ///< `point` came from extrapolation
            OutOfBounds = 2,   ///< outside the mesh, no extrapolation asked; `point` as the caller had it
        };
        Point<double, 2> uv;
        Point<double, 3> point;
        State state = State::OnScreen;
    };

    /// The outline of the mesh: point i, its UV and the triangle of the edge that reached it.
    /// A found outline is closed (its last point repeats the first).
    struct Boundary {
        std::vector<Point<double, 3>> points;
        std::vector<Point<double, 2>> uvPoints;
        std::vector<const Triangle*> triangles;
    };

    MeshScreen();
    ~MeshScreen() override;
    MeshScreen(const MeshScreen&) = delete;
    MeshScreen& operator=(const MeshScreen&) = delete;

    // Intersection and nearest triangles.
    /// Every hit of the ray from `from` through `through`, nearest first, at most 10.
    IntersectionSet intersect(const Point<double, 3>& from, const Point<double, 3>& through) const override;
    /// The first hit of intersect() alone, from one plain scene query.
    IntersectionSet intersectNearest(const Point<double, 3>& from, const Point<double, 3>& through) const override;
    /// The hits whose side equals `side` (0: all); when none, one non-hit on the ray near the
    /// boundary (no UV, triangle -1, side 0).
    IntersectionSet intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                             const Point<double, 3>& through, int side) const override;
    /// One scene query from `from` along `direction` starting at distance `start`.
    bool getIntersection(const Point<double, 3>& from, const Point<double, 3>& direction, float start,
                         Point<double, 3>& hit, int& triangleIndex, float& distance, float& u, float& v) const;
    /// With nearestCentroid the triangle whose centroid is nearest (std::runtime_error on a
    /// mesh without triangles); otherwise the nearest triangle containing the point (within
    /// 0.00001 of its plane), or null.
    const Triangle* findClosestTriangle(const Point<double, 3>& point, bool nearestCentroid) const;
    /// The face normal of the triangle containing p; zero off the mesh.
    Point<double, 3> getScreenNormal(const Point<double, 3>& p) const override;
    bool isOnScreenSection(const Point<double, 3>& p) const override;
    /// The point nearest to p on the triangle whose centroid is nearest to p.
    Point<double, 3> getClosestPoint(const Point<double, 3>& p) const override;

    // Screen coordinates.
    /// The UV of a mesh point; with extrapolation also beyond the mesh (from the nearest-centroid
    /// triangle's plane). kUnsetUV when there is none.
    Point<double, 2> mapInto2D(const Point<double, 3>& p, bool extrapolate) const override;
    /// The mesh point of a UV, answered from a small cache of the calling thread where it can
    /// be (each thread keeps its own, emptied whenever the mesh is rebuilt). Beyond the mesh
    /// false unless extrapolating; false also when there is nothing to extrapolate from.
    bool mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const override;
    std::optional<MappingInto3D> checkMapInto3DCache(const Point<double, 2>& uv) const;
    void addToMapInto3DCache(const Point<double, 2>& uv, const Point<double, 3>& point,
                             MappingInto3D::State state) const;
    /// The mean of the extended planes of the triangles nearest in UV, outliers dropped.
    Point<double, 3> extrapolateUV(const Point<double, 2>& uv) const;
    /// The mean of the `keep` points nearest to the (shrinking) mean; sorts and shortens `points`.
    static Point<double, 3> filterOutliersAndAverage(std::size_t keep, std::vector<Point<double, 3>>& points);
    /// The point of the ray nearest to the boundary, seen from the ray's second point.
    Point<double, 3> rayPointNearestBoundary(const Ray& ray, int side) const;
    /// The boundary point lying most nearly on the ray's line (-1 when none qualifies).
    int findBoundaryPointAndNormal(const Ray& ray, int side, Point<double, 3>& point,
                                   Point<double, 3>& direction) const;
    /// The normals of the k triangles whose centroids are nearest to the point.
    std::vector<Point<double, 3>> getNearestNormals(const Point<double, 3>& point, const Point<double, 3>& second,
                                                    int k) const;

    // Boundary.
    /// Finds the single closed outline; true when there is exactly one and every corner on it
    /// has a UV. The outline found first stays in `boundary` also when the result is false.
    static bool findBoundaryNew(const std::vector<Triangle>& triangles, Boundary& boundary);
    bool hasValidBoundary() const { return m_validBoundary; }
    /// True when any corner's UV differs from the first corner's.
    static bool checkParameterization(const std::vector<Triangle>& triangles);
    /// Even-odd test; points on an edge (within 1e-9) are inside.
    static bool pointWithinBoundary(const std::vector<Point<double, 2>>& polygon, const Point<double, 2>& uv);
    bool withinBoundingBoxUV(const Point<double, 2>& uv) const;
    /// Replaces the first polyline of `outline` by the boundary points (when there are any).
    void sampleBoundary(std::vector<ScreenPolyline>& outline) const override;
    void sampleBoundaryUV(std::vector<Point<double, 2>>& outline) const override;
    /// Snaps a point onto the sharpest crease near it (large meshes only).
    Point<double, 3> getPointOnMeshEdge(const Point<double, 3>& point) const;
    static void findMostInflectionEdgeInTriangles(const std::vector<const Triangle*>& triangles, Point<double, 3>& a,
                                                  Point<double, 3>& b);

    // Sampling, viewing and reshaping.
    void sampleHorizontally(double v, double uStart, double uEnd, int count, int row, ScreenSampleMap& samples,
                            bool extrapolate) const override;
    /// The outline, then lines of constant v and of constant u (30 samples each) clipped to it;
    /// computed once per line count.
    void sampleGrid(std::vector<ScreenPolyline>& grid, int lines) const override;
    std::vector<Point<double, 3>> getDefaultCalibrationPoints(int columns, int rows) const override;
    /// Every triangle with its own three vertices; the viewing position (0, -5, 0).
    void generateGeometry(Point<double, 3>& eye, std::vector<int>& indices, std::vector<Point<double, 3>>& vertices,
                          std::vector<Point<double, 3>>& normals) const override;
    bool isPlanar() const override;
    Point<double, 3> getEyepoint() const override;
    Point<double, 3> getCenterOfScreenHeading() const override;
    double getMaxAngleFromHeading() const override;
    /// Twenty zero bytes; subclasses hash their source data.
    ScreenDataHash getUniqueDataHash() const override;
    /// The triangle list (replacing `triangles`).
    void getTesselation(std::vector<Triangle>& triangles) const override;
    bool hasTesselation() const override;
    /// The 3-D bounds; nothing when either output is missing.
    void getBounds(Point<double, 3>* min, Point<double, 3>* max) const override;

    /// Splits triangles until no edge is longer than maxEdgeLength (which must be above 0).
    void refine(double maxEdgeLength);
    /// Scales, rotates (angles in degrees about z, x and y) and moves every corner; corner
    /// normals become face normals.
    void applyTransform(const Point<double, 3>& translation, const Point<double, 3>& rotationDegrees, double scale);
    /// Mirrors the UVs (u to 1 - u, v to 1 - v) of a parameterized mesh.
    void applyParameterizationTransform(bool mirrorU, bool mirrorV);
    /// Rescales the mesh to span -0.5 .. 0.5 along its longer side in x and y, lowest point at
    /// z = 0, and lays a floor of two triangles under it. The search data is rebuilt, the scene
    /// is not.
    void scaleToUnitRectangle();
    /// The owner rebuilds the scene after reshaping (refine, transforms) for rays to see it.

    /// SHA-1 digest of a text's bytes.
    static ScreenDataHash calcUniqueDataHash(const std::string& text);
    Point<double, 3> getCentroid() const { return m_centroid; }
    const Point<double, 2>& getUVBoundsMin() const { return m_uvBoundsMin; }
    const Point<double, 2>& getUVBoundsMax() const { return m_uvBoundsMax; }
    const Boundary& getBoundary() const { return m_boundary; }
    const std::vector<Triangle>& getTriangles() const { return m_triangles; }
    const KDTree& getSpaceTree() const { return m_spaceTree; }
    const KDTree& getUVTree() const { return m_uvTree; }
    const RegionMap& getRegionMap() const { return m_regionMap; }

    /// The number of mesh screens that hold the ray-tracing library now.
    static int sceneUsers();

    /// How long the parts of the last rebuild took, in seconds (`bounds`: the bounds, the
    /// centroid and the UV table of ray hits). The parts run side by side, so `total` (the
    /// whole rebuild) is less than their sum; `scene` stays 0 when the scene was not rebuilt.
    struct BuildTimes {
        double spaceTree = 0, uvTree = 0, regionMap = 0, outline = 0, bounds = 0, scene = 0, total = 0;
    };
    const BuildTimes& getBuildTimes() const { return m_buildTimes; }

protected:
    /// Rebuilds the triangle data and the ray-casting scene from `m_triangles` (side by side on
    /// oneTBB's threads). Raises std::bad_alloc when a scene buffer cannot be had; the
    /// triangle data is built all the same.
    void addScreenToScene();
    /// Rebuilds the search trees, region map, boundary, bounds and centroid (side by side) and
    /// empties the caches.
    void initTriangleData();
    /// Empties the triangles and everything derived from them, the scene included.
    void clearMesh();
    std::vector<ScreenPolyline> calculateGrid(int lines) const;
    /// Memory for the scene's vertex and index buffers (released with std::free); null when
    /// it cannot be had.
    virtual void* allocateSceneBuffer(std::size_t bytes) const;

    std::vector<Triangle> m_triangles;

private:
    IntersectionSet intersectInternal(const Point<double, 3>& from, const Point<double, 3>& through, int maxHits) const;
    void rebuild(bool withScene);
    void calculateBoundsAndCentroid();
    static std::uint64_t nextMappingCacheKey();

    std::unique_ptr<RayScene> m_scene;
    KDTree m_uvTree{KDTree::Space::UV};
    RegionMap m_regionMap;
    KDTree m_spaceTree{KDTree::Space::Position};
    bool m_validBoundary = false;
    Boundary m_boundary;

    mutable std::recursive_mutex m_gridLock;  // guards the two grid members
    mutable std::vector<ScreenPolyline> m_gridCache;
    mutable int m_gridCacheLines = 0;

    Point<double, 3> m_centroid;
    Point<double, 3> m_boundsMin;
    Point<double, 3> m_boundsMax;
    Point<double, 2> m_uvBoundsMin;
    Point<double, 2> m_uvBoundsMax;

    BuildTimes m_buildTimes;

    // What a ray hit needs of its triangle, rebuilt with the search data: the UV is
    // Triangle::uvAt's, to the bit. Packed without padding: the table is a quarter smaller than
    // with one cache line per triangle, so more of it stays in the caches; the half of the
    // records that cross a line boundary are fetched as two lines at once.
    struct alignas(16) HitUV {
        Point<double, 2> origin, edge1, edge2;
        Point<double, 2> at(double s, double t) const { return origin + edge1 * s + edge2 * t; }
    };
    static_assert(sizeof(HitUV) == 48, "a hit-UV record is six doubles");
    // Memory for tables that ray queries read at random: large ones in whole huge pages where
    // the system offers them, so that a lookup seldom misses the address cache as well.
    static void* allocateLargeTable(std::size_t bytes);  // raises std::bad_alloc
    template <typename T>
    struct LargeTableAllocator {
        using value_type = T;
        LargeTableAllocator() = default;
        template <typename U>
        LargeTableAllocator(const LargeTableAllocator<U>&) {}
        T* allocate(std::size_t n) { return static_cast<T*>(allocateLargeTable(n * sizeof(T))); }
        void deallocate(T* p, std::size_t) { std::free(p); }
        template <typename U>
        bool operator==(const LargeTableAllocator<U>&) const {
            return true;
        }
        template <typename U>
        bool operator!=(const LargeTableAllocator<U>&) const {
            return false;
        }
    };
    std::vector<HitUV, LargeTableAllocator<HitUV>> m_hitUVs;

    // Names this mesh's present state in the per-thread UV-to-point caches; a new one on
    // every rebuild, never used by another mesh.
    std::atomic<std::uint64_t> m_mappingCacheKey{0};
};

}  // namespace PlyraScreen
