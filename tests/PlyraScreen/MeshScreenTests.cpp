/*
 * Checks the ray and nearest-surface queries of a triangle mesh, and the life of the search scene
 * behind them. Setting triangles rebuilds that scene, and the intersection calls read it, so the
 * tests replace meshes, withhold buffers and destroy screens, then cast a ray to see which state
 * the scene is in. A ray is given by its start and a second point it passes through, not by a
 * direction, and it goes on beyond that point.
 */
#include "MeshFixtures.h"
#include "ScreenTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <stdexcept>

using namespace PlyraScreen;

using MeshTest::corner;
using MeshTest::planeGrid;
using MeshTest::triangle;
using MeshTest::TriangleMesh;
using ScreenTest::expectNear;

namespace {

// Stacks square sheets at y = 1, 2, ..., count, two triangles each, so a ray along +y meets them
// at whole distances.
std::vector<Triangle> sheets(int count, bool facingViewer = true) {
    std::vector<Triangle> all;
    for (int i = 0; i < count; ++i) {
        const std::vector<Triangle> sheet = planeGrid(1, 1, 1.0 + i, -1, -1, 2, 2, facingViewer);
        all.insert(all.end(), sheet.begin(), sheet.end());
    }
    return all;
}

}  // namespace

TEST(MeshScreen, RayThroughTwoSheetsGivesBothHitsNearestFirst) {
    // The far sheet comes first in the list, so the order is the ray's, not the list's.
    std::vector<Triangle> triangles = planeGrid(1, 1, 3.0);
    const std::vector<Triangle> near = planeGrid(1, 1, 1.0, -1, -1, 2, 2, false);
    triangles.insert(triangles.end(), near.begin(), near.end());
    const TriangleMesh mesh(triangles);
    // The far sheet holds triangle indexes 0 and 1, the near one 2 and 3.
    const IntersectionSet hits = mesh.intersect({0.5, -2, 0.25}, {0.5, -1, 0.25});
    ASSERT_EQ(hits.count(), 2);
    expectNear(hits.get(0).point, {0.5, 1, 0.25}, 1e-6);
    expectNear(hits.get(1).point, {0.5, 3, 0.25}, 1e-6);
    EXPECT_GE(hits.get(0).triangleIndex, 2);  // the near sheet
    EXPECT_LT(hits.get(1).triangleIndex, 2);
    EXPECT_EQ(hits.get(0).side, 1);   // along that sheet's normal (+y)
    EXPECT_EQ(hits.get(1).side, -1);  // against the far sheet's (-y)
    for (const Intersection& hit : hits) {
        EXPECT_TRUE(hit.hasUV);
        // u = (0.5 + 1) / 2 and v = (1 - 0.25) / 2. Both sheets give the same pair, although they
        // face opposite ways.
        expectNear(hit.uv, {0.75, 0.375}, 1e-6);
    }
    EXPECT_TRUE(mesh.intersect({0.5, -2, 0.25}, {0.5, -3, 0.25}).empty());  // pointing away
}

TEST(MeshScreen, CollectsAtMostTenSurfaces) {
    const TriangleMesh mesh(sheets(12));
    const IntersectionSet hits = mesh.intersect({0.1, 0, 0.2}, {0.1, 1, 0.2});
    // The sheets at y = 11 and 12 are the ones dropped: the limit keeps the nearest hits.
    ASSERT_EQ(hits.count(), 10);
    EXPECT_NEAR(hits.first().point.y, 1, 1e-6);
    EXPECT_NEAR(hits.last().point.y, 10, 1e-6);
}

TEST(MeshScreen, RaysStartingOnTheSurfaceFindIt) {
    // As the layout lookups do: from (x, 0, z) through (x, 1, z) on the plane y = 0.
    const TriangleMesh mesh(planeGrid(4, 4));
    // An inner point, the middle vertex, a corner of the mesh and another grid vertex. Each hit is
    // at distance 0, which must not be discarded as lying behind the start.
    for (const Point3D p : {Point3D(0.3, 0, -0.7), Point3D(0, 0, 0), Point3D(-1, 0, 1), Point3D(0.5, 0, 0.5)}) {
        const IntersectionSet hits = mesh.intersect(p, p + Point3D(0, 1, 0));
        ASSERT_FALSE(hits.empty()) << p.x << " " << p.z;
        expectNear(hits.first().point, p, 1e-6);
        expectNear(hits.first().uv, {(p.x + 1) / 2, (1 - p.z) / 2}, 1e-6);
    }
}

TEST(MeshScreen, NormalClosestPointAndSection) {
    const TriangleMesh mesh(planeGrid(2, 2));
    EXPECT_EQ(mesh.getScreenNormal({0.3, 0, 0.4}), Point3D(0, -1, 0));
    // The distance allowed from the surface lies between 0.000005 and 0.00002. Beyond it the
    // normal is the zero vector, which callers can take as "not on the screen".
    EXPECT_TRUE(mesh.isOnScreenSection({0.3, 0.000005, 0.4}));
    EXPECT_EQ(mesh.getScreenNormal({0.3, 0.00002, 0.4}), Point3D(0, 0, 0));
    EXPECT_FALSE(mesh.isOnScreenSection({0.3, 0.00002, 0.4}));
    expectNear(mesh.getClosestPoint({0.3, -2, 0.4}), {0.3, 0, 0.4});
    // Beside the mesh the answer is the nearest point of the nearest-centroid triangle, not the origin.
    expectNear(mesh.getClosestPoint({3, -1, 0.5}), {1, 0, 0.5});
    // From (3, -1, 0.5) to (1, 0, 0.5) is 2 along x and 1 along y.
    EXPECT_NEAR(mesh.getShortestDistance({3, -1, 0.5}), std::sqrt(5.0), 1e-12);
}

TEST(MeshScreen, EmptyMeshAnswersNeutrallyExceptWhereTheNearestTriangleIsNeeded) {
    const TriangleMesh mesh;
    EXPECT_TRUE(mesh.intersect({0, -1, 0}, {0, 0, 0}).empty());
    EXPECT_EQ(mesh.getScreenNormal({0, 0, 0}), Point3D(0, 0, 0));
    EXPECT_FALSE(mesh.hasTesselation());
    // Without data the hash is 20 zero bytes, written as 40 digits.
    EXPECT_EQ(ScreenTest::hex(mesh.getUniqueDataHash()), std::string(40, '0'));
    try {
        // The nearest point is sought through triangle centroids, and with none there is no
        // neutral answer to give, so this call throws.
        mesh.getClosestPoint({0, 0, 0});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "There are no values in the KDTree");
    }
    // The well-known SHA-1 digest of "abc".
    EXPECT_EQ(ScreenTest::hex(MeshScreen::calcUniqueDataHash("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(MeshScreen, ReplacingTheMeshReplacesTheScene) {
    TriangleMesh mesh(planeGrid(1, 1));
    ASSERT_FALSE(mesh.intersect({0, -1, 0}, {0, 0, 0}).empty());
    mesh.setTriangles(planeGrid(1, 1, 5.0));
    const IntersectionSet moved = mesh.intersect({0, -1, 0}, {0, 0, 0});
    ASSERT_EQ(moved.count(), 1);
    EXPECT_NEAR(moved.first().point.y, 5, 1e-6);
    // A hit carries a triangle index, so a scene outliving its list would hand out indexes past
    // the end.
    mesh.setTriangles({});
    EXPECT_TRUE(mesh.intersect({0, -1, 0}, {0, 0, 0}).empty());  // no hit names a triangle that is gone
}

TEST(MeshScreen, ABufferThatCannotBeHadRaisesBadAlloc) {
    for (const int buffers : {0, 1}) {  // the vertex buffer, then the index buffer
        SCOPED_TRACE(buffers);
        TriangleMesh mesh;
        // The number of buffers granted before a request fails; -1 lifts the limit.
        mesh.buffersLeft = buffers;
        EXPECT_THROW(mesh.setTriangles(planeGrid(1, 1)), std::bad_alloc);
        EXPECT_TRUE(mesh.intersect({0, -1, 0}, {0, 0, 0}).empty());
        mesh.buffersLeft = -1;
        // No triangles are passed again, so the hit below shows that the mesh kept them even
        // though setting them threw. Only the scene was lacking.
        mesh.rebuildScene();
        EXPECT_FALSE(mesh.intersect({0, -1, 0}, {0, 0, 0}).empty());
    }
}

TEST(MeshScreen, TheLibraryIsHeldWhileAMeshScreenExists) {
    // The count is shared by all mesh screens, so it is compared with its value at the start
    // rather than with 0.
    const int before = MeshScreen::sceneUsers();
    auto first = std::make_unique<TriangleMesh>(planeGrid(1, 1));
    auto second = std::make_unique<TriangleMesh>(planeGrid(1, 1));
    EXPECT_EQ(MeshScreen::sceneUsers(), before + 2);
    first.reset();
    EXPECT_EQ(MeshScreen::sceneUsers(), before + 1);
    // Giving up one hold must not shut the library down under a screen that remains.
    EXPECT_FALSE(second->intersect({0, -1, 0}, {0, 0, 0}).empty());
    second.reset();
    EXPECT_EQ(MeshScreen::sceneUsers(), before);
    // Started again by the next mesh screen.
    const TriangleMesh third(planeGrid(1, 1));
    EXPECT_EQ(MeshScreen::sceneUsers(), before + 1);
    EXPECT_FALSE(third.intersect({0, -1, 0}, {0, 0, 0}).empty());
}

TEST(MeshScreen, TesselationAndGeometryCopyTheTriangles) {
    const TriangleMesh mesh(planeGrid(1, 1));
    // Filled with five entries beforehand to show that the call replaces the content instead of
    // appending to it.
    std::vector<Triangle> copy(5);
    mesh.getTesselation(copy);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].corners[2].position, mesh.getTriangles()[1].corners[2].position);

    Point3D eye(9, 9, 9);
    std::vector<int> indices = {7};
    std::vector<Point3D> vertices(1), normals(1);
    // The eye is overwritten, while the three lists are appended to. The new indexes count from
    // the first vertex this call adds, so index 0 means vertices[1] here.
    mesh.generateGeometry(eye, indices, vertices, normals);
    EXPECT_EQ(eye, Point3D(0, -5, 0));
    EXPECT_EQ(indices, (std::vector<int>{7, 0, 1, 2, 3, 4, 5}));  // appended, numbered from 0
    EXPECT_EQ(vertices.size(), 7u);
    EXPECT_EQ(normals[6], Point3D(0, -1, 0));
}
