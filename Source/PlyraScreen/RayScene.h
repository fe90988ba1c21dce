#pragma once

#include "PlyraScreen/Triangle.h"
#include "Common/Point.h"
#include <embree3/rtcore.h>
#include <cstddef>
#include <functional>
#include <vector>

namespace PlyraScreen {

/// A mesh's ray-casting scene: one static triangle mesh in an Embree scene, triangle i of the
/// scene being triangle i of the mesh (corner k its vertex k), in single precision.
/// The process shares one Embree device: the first scene creates it, the last one releases it
/// (under one process-wide lock). Queries on a committed scene may run on any number of
/// threads (each query keeps what it collects on its own stack); replacing the mesh must not
/// overlap them.
class RayScene {
public:
    /// Memory for a shared buffer; null when it cannot be had (then std::bad_alloc is raised).
    using Allocator = std::function<void*(std::size_t bytes)>;

    RayScene();
    ~RayScene();
    RayScene(const RayScene&) = delete;
    RayScene& operator=(const RayScene&) = delete;

    /// Replaces the scene's mesh by the triangles (none: an empty scene) and commits it.
    /// Raises std::bad_alloc when a buffer cannot be had; the scene is then empty.
    void setTriangles(const std::vector<Triangle>& triangles, const Allocator& allocate);
    /// Removes the mesh.
    void clear();
    bool hasMesh() const { return m_geometry != nullptr; }

    /// A hit as the library reports it (the point is origin + distance x direction). Left
    /// unset until a query fills it.
    struct Hit {
        /// The ray parameter of the hit (in lengths of `direction`).
        float distance;
        float u;
        float v;
        int triangle;
        /// The triangle's geometric normal as the library computed it (not normalised).
        float nx, ny, nz;
    };
    /// The nearest hit of the ray from `origin` along `direction` (not normalised) at a
    /// distance of at least `start`: one plain query.
    /// `table` (optional): as for intersectAll(); each candidate's lookup is fetched while the
    /// traversal goes on, so that it is on its way when the query returns.
    bool intersect(const Point<double, 3>& origin, const Point<double, 3>& direction, float start, Hit& hit,
                   const void* table = nullptr, std::size_t stride = 0) const;

    /// The most hits any query collects.
    static constexpr int kMaxHits = 10;
    /// The hits of the ray from `origin` along `direction` at distances of at least 0, in one
    /// traversal: nearest first, each at least `advance` beyond the one before it (closer ones
    /// are passed over), at most `maxHits` (1 .. kMaxHits; 1 is a plain query). The same hits
    /// as asking intersect() again from `advance` beyond each hit. Returns their number.
    /// `table` (optional) is where the caller will look up each hit's triangle, `stride`
    /// bytes per triangle (one cache line or two): the lookup is fetched while the traversal
    /// goes on.
    int intersectAll(const Point<double, 3>& origin, const Point<double, 3>& direction, float advance, int maxHits,
                     Hit* hits, const void* table = nullptr, std::size_t stride = 0) const;

    /// The number of scenes holding the library now.
    static int users();

    /// The default allocator: 16-byte aligned memory from the C library.
    static void* allocateAligned(std::size_t bytes);

private:
    void releaseBuffers();

    RTCScene m_scene = nullptr;
    RTCGeometry m_geometry = nullptr;
    unsigned m_geometryId = RTC_INVALID_GEOMETRY_ID;
    void* m_vertices = nullptr;  // x, y, z and one unused float per corner
    void* m_indices = nullptr;   // 3i, 3i + 1, 3i + 2 per triangle
};

}  // namespace PlyraScreen
