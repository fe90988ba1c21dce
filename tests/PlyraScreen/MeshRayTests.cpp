// Rays through mesh screens against the way they were cast before the hits were collected in
// one traversal: a plain scene of the same triangles, asked again from just past each hit, the
// hit point interpolated from the triangle's corners and the side taken from its face normal.
#include "MeshFixtures.h"

#include <embree3/rtcore.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace PlyraScreen;

using MeshTest::corner;
using MeshTest::planeGrid;
using MeshTest::triangle;
using MeshTest::TriangleMesh;

namespace {

constexpr int kMaxHits = 10;
constexpr float kAdvance = 0.001f;

// The earlier ray casting, kept as the reference: one robust, high-quality Embree scene of the
// triangles in single precision, queried once per hit.
class RecastingReference {
public:
    explicit RecastingReference(const std::vector<Triangle>& triangles) : m_triangles(triangles) {
        m_device = rtcNewDevice(nullptr);
        m_scene = rtcNewScene(m_device);
        rtcSetSceneFlags(m_scene, RTC_SCENE_FLAG_ROBUST);
        rtcSetSceneBuildQuality(m_scene, RTC_BUILD_QUALITY_HIGH);
        m_geometry = rtcNewGeometry(m_device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            m_geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 4 * sizeof(float), 3 * triangles.size()));
        auto* indices = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
            m_geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), triangles.size()));
        for (std::size_t i = 0; i < triangles.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) {
                const Point3D& p = triangles[i].corners[k].position;
                float* v = vertices + 4 * (3 * i + k);
                v[0] = static_cast<float>(p.x);
                v[1] = static_cast<float>(p.y);
                v[2] = static_cast<float>(p.z);
                v[3] = 0.0f;
                indices[3 * i + k] = static_cast<std::uint32_t>(3 * i + k);
            }
        rtcCommitGeometry(m_geometry);
        rtcAttachGeometry(m_scene, m_geometry);
        rtcCommitScene(m_scene);
    }
    ~RecastingReference() {
        rtcReleaseGeometry(m_geometry);
        rtcReleaseScene(m_scene);
        rtcReleaseDevice(m_device);
    }
    RecastingReference(const RecastingReference&) = delete;
    RecastingReference& operator=(const RecastingReference&) = delete;

    struct Hit {
        Point3D point;
        int triangle = -1;
        float distance = 0;
        float u = 0, v = 0;
    };

    bool query(const Point3D& from, const Point3D& direction, float start, Hit& hit) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit q{};
        q.ray.org_x = static_cast<float>(from.x);
        q.ray.org_y = static_cast<float>(from.y);
        q.ray.org_z = static_cast<float>(from.z);
        q.ray.dir_x = static_cast<float>(direction.x);
        q.ray.dir_y = static_cast<float>(direction.y);
        q.ray.dir_z = static_cast<float>(direction.z);
        q.ray.tnear = start;
        q.ray.tfar = std::numeric_limits<float>::infinity();
        q.ray.mask = 0xFFFFFFFFu;
        q.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        q.hit.primID = RTC_INVALID_GEOMETRY_ID;
        q.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(m_scene, &context, &q);
        if (q.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return false;
        float p[3] = {0, 0, 0};
        rtcInterpolate1(m_geometry, q.hit.primID, q.hit.u, q.hit.v, RTC_BUFFER_TYPE_VERTEX, 0, p, nullptr, nullptr, 3);
        hit.point = {p[0], p[1], p[2]};
        hit.triangle = static_cast<int>(q.hit.primID);
        hit.distance = q.ray.tfar;
        hit.u = q.hit.u;
        hit.v = q.hit.v;
        return true;
    }

    IntersectionSet intersect(const Point3D& from, const Point3D& through) const {
        IntersectionSet hits;
        const Point3D direction = through - from;
        float start = 0.0f;
        for (int i = 0; i < kMaxHits; ++i) {
            Hit hit;
            if (!query(from, direction, start, hit))
                break;
            const Triangle& t = m_triangles[static_cast<std::size_t>(hit.triangle)];
            Intersection intersection;
            intersection.point = hit.point;
            intersection.hasUV = true;
            intersection.uv = t.uvAt(hit.u, hit.v);
            intersection.triangleIndex = hit.triangle;
            const double along = direction.dot(t.normal);
            intersection.side = along > 0 ? 1 : (along < 0 ? -1 : 0);
            hits.add(intersection);
            start = hit.distance + kAdvance;
        }
        hits.sort(from);
        return hits;
    }

private:
    std::vector<Triangle> m_triangles;
    RTCDevice m_device = nullptr;
    RTCScene m_scene = nullptr;
    RTCGeometry m_geometry = nullptr;
};

// Single-precision scenes: points agree to a few units of float rounding of the ray's scale,
// and along the ray that grows as the ray grazes the triangle.
double pointTolerance(const Ray& ray, const Point3D& point, const Triangle& hit) {
    const Point3D direction = ray.second - ray.first;
    const double along = std::abs(direction.dot(hit.normal)) / direction.length();
    return 2e-6 * (1.0 + ray.first.length() + point.length()) / std::max(along, 1e-3);
}

// A closed sphere (every ray from outside that meets it crosses it twice) with UVs.
std::vector<Triangle> sphere(int rows, int columns, const Point3D& centre, double radius) {
    std::vector<Triangle> triangles;
    const auto at = [&](int i, int j) {
        const double theta = 2 * M_PI * i / columns, phi = M_PI * j / rows - M_PI / 2;
        return corner(
            centre + Point3D(std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)) * radius,
            {static_cast<double>(i) / columns, static_cast<double>(j) / rows});
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            if (j > 0)
                triangles.push_back(triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1)));
            if (j + 1 < rows)
                triangles.push_back(triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1)));
        }
    return triangles;
}

// A sheet folded in waves along x, so that oblique rays cross it several times.
std::vector<Triangle> waves(int columns, int rows) {
    std::vector<Triangle> triangles;
    const auto at = [&](int i, int j) {
        const double u = static_cast<double>(i) / columns, v = static_cast<double>(j) / rows;
        return corner({4 * u - 2, 0.6 * std::sin(6 * M_PI * u) + 0.2 * v * v, 2 - 4 * v}, {u, v});
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            triangles.push_back(triangle(at(i, j), at(i + 1, j + 1), at(i + 1, j)));
            triangles.push_back(triangle(at(i, j), at(i, j + 1), at(i + 1, j + 1)));
        }
    return triangles;
}

// Fourteen parallel sheets, some nearer to each other than the advance between hits, so that
// a ray through all of them keeps only some and stops at ten.
std::vector<Triangle> closeSheets() {
    std::vector<Triangle> all;
    const double gaps[] = {0.0, 0.0004, 0.0009, 0.0015, 0.3, 0.3002, 0.5, 0.7, 0.7011, 0.9, 1.1, 1.3, 1.5, 1.7};
    for (const double y : gaps) {
        const std::vector<Triangle> sheet = planeGrid(3, 3, 1.0 + y, -1, -1, 2, 2, static_cast<int>(y * 10) % 2 == 0);
        all.insert(all.end(), sheet.begin(), sheet.end());
    }
    return all;
}

// Triangles scattered through a box, crossing one another; each with a small patch of UV.
std::vector<Triangle> soup(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(-1.5, 1.5), size(-0.4, 0.4), uv(0.05, 0.95), patch(-0.02, 0.02);
    std::vector<Triangle> triangles;
    for (int i = 0; i < count; ++i) {
        const Point3D c(place(random), place(random), place(random));
        const Point2D w(uv(random), uv(random));
        MeshVertex corners[3];
        for (MeshVertex& k : corners)
            k = corner(c + Point3D(size(random), size(random), size(random)),
                       w + Point2D(patch(random), patch(random)));
        triangles.push_back(triangle(corners[0], corners[1], corners[2]));
    }
    return triangles;
}

struct MeshCase {
    const char* name;
    std::vector<Triangle> triangles;
    bool crossedSeveralTimes;
};

std::vector<MeshCase> meshCases() {
    std::vector<MeshCase> cases;
    cases.push_back({"sphere", sphere(24, 48, {0.2, 0.1, -0.1}, 1.3), true});
    cases.push_back({"waves", waves(60, 20), true});
    cases.push_back({"close sheets", closeSheets(), true});
    cases.push_back({"soup", soup(600, 5), true});
    cases.push_back({"grid", planeGrid(8, 8), false});
    return cases;
}

// Rays from points around the meshes toward points among them, a quarter of them starting on
// a triangle (from a point inside it), as the layout lookups cast them.
std::vector<Ray> randomRays(const std::vector<Triangle>& triangles, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> outside(-4, 4), inside(-1.2, 1.2), weight(0, 1);
    std::uniform_int_distribution<std::size_t> pick(0, triangles.size() - 1);
    std::vector<Ray> rays;
    for (int i = 0; i < count; ++i) {
        Point3D from(outside(random), outside(random), outside(random));
        if (i % 4 == 3) {
            const Triangle& t = triangles[pick(random)];
            const double s = weight(random) * 0.5, r = weight(random) * 0.5;
            from = t.pointAt(s, r);
        }
        const Point3D towards(inside(random), inside(random), inside(random));
        rays.emplace_back(from, towards);
    }
    return rays;
}

// Every hit as the reference finds it: the same triangles in the same order, the same UVs and
// sides, the points within float rounding. Returns the number of hits compared.
int expectSameHits(const IntersectionSet& actual, const IntersectionSet& expected, const Ray& ray,
                   const std::vector<Triangle>& triangles) {
    EXPECT_EQ(actual.count(), expected.count());
    const int n = std::min(actual.count(), expected.count());
    for (int i = 0; i < n; ++i) {
        const Intersection& a = actual.get(i);
        const Intersection& e = expected.get(i);
        EXPECT_EQ(a.triangleIndex, e.triangleIndex) << "hit " << i;
        EXPECT_TRUE(a.hasUV);
        EXPECT_EQ(a.uv, e.uv) << "hit " << i;
        EXPECT_EQ(a.side, e.side) << "hit " << i;
        EXPECT_LE((a.point - e.point).length(),
                  pointTolerance(ray, e.point, triangles[static_cast<std::size_t>(e.triangleIndex)]))
            << "hit " << i;
    }
    return n;
}

}  // namespace

TEST(MeshRays, OneTraversalFindsWhatRecastingFound) {
    for (const MeshCase& mesh : meshCases()) {
        SCOPED_TRACE(mesh.name);
        const TriangleMesh screen(mesh.triangles);
        const RecastingReference reference(mesh.triangles);
        int compared = 0, several = 0, cut = 0;
        const std::vector<Ray> rays = randomRays(mesh.triangles, 3000, 17);
        for (std::size_t r = 0; r < rays.size(); ++r) {
            const Ray& ray = rays[r];
            const IntersectionSet expected = reference.intersect(ray.first, ray.second);
            const IntersectionSet actual = screen.intersect(ray.first, ray.second);
            SCOPED_TRACE(r);
            compared += expectSameHits(actual, expected, ray, mesh.triangles);
            several += expected.count() > 1 ? 1 : 0;
            cut += expected.count() == kMaxHits ? 1 : 0;
            if (::testing::Test::HasFailure())
                return;  // one ray's story is enough
        }
        // The rays do reach what the comparison is about.
        EXPECT_GT(compared, 300);
        if (mesh.crossedSeveralTimes) {
            EXPECT_GT(several, 100);
        }
        if (std::string(mesh.name) == "close sheets") {
            EXPECT_GT(cut, 0);
        }
    }
}

TEST(MeshRays, FirstHitAloneIsTheNearestHitOfAll) {
    for (const MeshCase& mesh : meshCases()) {
        SCOPED_TRACE(mesh.name);
        const TriangleMesh screen(mesh.triangles);
        const RecastingReference reference(mesh.triangles);
        for (const Ray& ray : randomRays(mesh.triangles, 500, 23)) {
            const IntersectionSet all = reference.intersect(ray.first, ray.second);
            const IntersectionSet expected = all.empty() ? IntersectionSet() : IntersectionSet(all.first());
            expectSameHits(screen.intersectNearest(ray.first, ray.second), expected, ray, mesh.triangles);

            // One scene query from a start distance, as the reference makes it.
            RecastingReference::Hit wanted;
            Point3D point;
            int index = -1;
            float distance = 0, u = 0, v = 0;
            const Point3D direction = ray.second - ray.first;
            const bool found = reference.query(ray.first, direction, 0.25f, wanted);
            ASSERT_EQ(screen.getIntersection(ray.first, direction, 0.25f, point, index, distance, u, v), found);
            if (found) {
                EXPECT_EQ(index, wanted.triangle);
                EXPECT_EQ(distance, wanted.distance);
                EXPECT_EQ(u, wanted.u);
                EXPECT_EQ(v, wanted.v);
                EXPECT_LE((point - wanted.point).length(),
                          pointTolerance(ray, wanted.point, mesh.triangles[static_cast<std::size_t>(index)]));
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(MeshRays, HitsCloserThanTheAdvanceArePassedOver) {
    // Sheets at y = 1, 1.0004, 1.0009 and 1.0015: the second and third lie within the advance
    // of the first kept hit, the fourth beyond it.
    const TriangleMesh screen(closeSheets());
    const IntersectionSet hits = screen.intersect({0.1, 0, 0.2}, {0.1, 1, 0.2});
    ASSERT_EQ(hits.count(), kMaxHits);
    const double expected[] = {1.0, 1.0015, 1.3, 1.5, 1.7, 1.7011, 1.9, 2.1, 2.3, 2.5};
    for (int i = 0; i < kMaxHits; ++i)
        EXPECT_NEAR(hits.get(i).point.y, expected[i], 1e-6) << i;
}

// Many threads cast the same rays through one mesh at once; each answer is the one a single
// thread got. Run under the thread and address sanitizers.
TEST(MeshRays, ManyThreadsCollectTheirOwnHits) {
    const std::vector<Triangle> triangles = soup(800, 9);
    const TriangleMesh screen(triangles);
    const std::vector<Ray> rays = randomRays(triangles, 400, 31);
    std::vector<IntersectionSet> expected;
    for (const Ray& ray : rays)
        expected.push_back(screen.intersect(ray.first, ray.second));

    constexpr int kThreads = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = static_cast<std::size_t>(t); i < rays.size(); i += 3) {
                    const IntersectionSet hits = screen.intersect(rays[i].first, rays[i].second);
                    bool same = hits.count() == expected[i].count();
                    for (int k = 0; same && k < hits.count(); ++k)
                        same = hits.get(k) == expected[i].get(k);
                    const IntersectionSet nearest = screen.intersectNearest(rays[i].first, rays[i].second);
                    same = same && nearest.count() == std::min(1, expected[i].count()) &&
                           (nearest.empty() || nearest.first() == expected[i].first());
                    if (!same)
                        ++failures;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// On a mesh whose hit-UV table is far larger than the caches (about 150k triangles, 7 MiB), the
// first-hit query, which fetches the table while it traverses, still gives the nearest hit of all.
TEST(MeshRays, FirstHitOnALargeMeshIsTheNearestHitOfAll) {
    const std::vector<Triangle> triangles = sphere(196, 384, {0.2, 0.1, -0.1}, 1.3);
    ASSERT_GT(triangles.size(), 140000u);  // 48-byte entries, far beyond a core's caches
    const TriangleMesh screen(triangles);
    const RecastingReference reference(triangles);
    int found = 0;
    for (const Ray& ray : randomRays(triangles, 400, 29)) {
        const IntersectionSet all = reference.intersect(ray.first, ray.second);
        const IntersectionSet expected = all.empty() ? IntersectionSet() : IntersectionSet(all.first());
        found += expectSameHits(screen.intersectNearest(ray.first, ray.second), expected, ray, triangles);
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(found, 100);
}
