/*
 * Checks how the triangle edges of a planar layout become blend constraints, both from channel
 * position to screen UV and back, and how unusable layouts are refused. OBJ text is deserialized
 * into a shared OBJScreen, a BlendConstraintMesh is built from it, and the tests read the points
 * from its tree or query the nearest one. The edge set is also tested without a tree, and the last
 * test takes the layout through a file instead of a string.
 */
#include "PlyraControl/raster/BlendConstraintMesh.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraScreen/OBJScreen.h"
#include "FakeBlendOwner.h"

#include "Common/HalvaneException.h"

#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

using PlyraScreen::MeshVertex;
using PlyraScreen::OBJScreen;
using PlyraScreen::Triangle;

namespace {

// The outcome of parsing is not checked here, so a test that depends on a usable layout has to
// assert isValid() itself.
std::shared_ptr<OBJScreen> layoutOf(const std::string& text) {
    auto layout = std::make_shared<OBJScreen>();
    std::istringstream in(text);
    layout->deserialize(in);
    return layout;
}

// A mesh constraint that shows its edge set.
struct EdgeProbe : BlendConstraintMesh {
    using BlendConstraintMesh::generateEdgeSetsFromTriangles;
    using BlendConstraintMesh::insertEdge;
};

}  // namespace

TEST(BlendConstraintMesh, ChannelConstraintsHoldTheScreenUV) {
    auto layout = layoutOf(BlendTest::kLayoutObj);
    ASSERT_TRUE(layout->isValid());
    BlendConstraintMesh toU(layout, BlendConstraintMesh::ChannelToU, {100, 50}, {200, 400});
    BlendConstraintMesh toV(layout, BlendConstraintMesh::ChannelToV, {100, 50}, {200, 400});
    // One more than the given size on each axis, because points lie on both end coordinates, 0 and
    // 100 as well as 0 and 50.
    EXPECT_EQ(toU.getResolution(), (Point<int, 2>{101, 51}));
    // The outline (2 x 101 + 2 x 49 pixels) and the diagonal's inner pixels, each pixel once: of
    // the diagonal's 99 inner samples, (99, 49.5) rounds onto the bottom edge's pixel (99, 50).
    std::set<std::pair<int, int>> pixels;
    // Values are in UV pixels: channel x = 25 of 100 must hold 25 / 100 x 200 = 50.
    for (const auto& node : toU.getTree().nodes()) {
        pixels.insert({static_cast<int>(node.x), static_cast<int>(node.y)});
        EXPECT_NEAR(node.value, node.x / 100.0 * 200.0, 1e-6) << node.x << "," << node.y;
    }
    // The set drops repeated pixels, so equal counts prove that no pixel was stored twice; the
    // total is 202 + 98 + 98 = 398.
    EXPECT_EQ(pixels.size(), toU.getNumConstraints());
    EXPECT_EQ(toU.getNumConstraints(), 2u * 101u + 2u * 49u + 98u);
    for (const auto& node : toV.getTree().nodes())
        EXPECT_NEAR(node.value, node.y / 50.0 * 400.0, 1e-6);
    EXPECT_NEAR(toU.getNearestConstraintValue({50, 0.2}, 1), 100, 1e-6);
    // The closest stored points are on the edge y = 0, 10 away, and the diagonal is farther still,
    // so a reach of 1 finds nothing and the answer is NaN.
    EXPECT_TRUE(std::isnan(toU.getNearestConstraintValue({50, 10}, 1)));
}

// The opposite direction: points lie on the UV grid and hold channel positions, so UV column 200
// maps to channel x = 100, half its own coordinate.
TEST(BlendConstraintMesh, UVConstraintsHoldTheLayoutPosition) {
    auto layout = layoutOf(BlendTest::kLayoutObj);
    BlendConstraintMesh toX(layout, BlendConstraintMesh::UVToChannelX, {100, 50}, {200, 100});
    BlendConstraintMesh toY(layout, BlendConstraintMesh::UVToChannelY, {100, 50}, {200, 100});
    EXPECT_EQ(toX.getResolution(), (Point<int, 2>{201, 101}));
    // Without this check an empty tree would let the loops below pass without comparing anything.
    ASSERT_GT(toX.getNumConstraints(), 0u);
    for (const auto& node : toX.getTree().nodes())
        EXPECT_NEAR(node.value, node.x / 2.0, 1e-6);
    for (const auto& node : toY.getTree().nodes())
        EXPECT_NEAR(node.value, node.y / 2.0, 1e-6);
}

TEST(BlendConstraintMesh, SharedEdgesAreStoredOnce) {
    Triangle first;
    Triangle second;
    // The layout plane is x/z, so y stays 0 and z supplies the second channel coordinate.
    auto corner = [](double x, double z, double u, double v) {
        MeshVertex vertex;
        vertex.position = {x, 0, z};
        vertex.uv = {u, v};
        return vertex;
    };
    first.corners = {corner(0, 0, 0, 0), corner(10, 0, 1, 0), corner(10, 10, 1, 1)};
    second.corners = {corner(0, 0, 0, 0), corner(10, 10, 1, 1), corner(0, 10, 0, 1)};
    const ConstraintPolylineSet edges =
        EdgeProbe::generateEdgeSetsFromTriangles({first, second}, BlendConstraintMesh::ChannelToU, {20, 20});
    // Two triangles have six edges, but the diagonal (0, 0)-(10, 10) belongs to both, once in each
    // direction, which leaves five.
    EXPECT_EQ(edges.size(), 5u);
    ConstraintPolylineSet set;
    EdgeProbe::insertEdge(set, {{0, 0, 1}, {5, 5, 2}});
    EdgeProbe::insertEdge(set, {{5, 5, 2}, {0, 0, 1}});
    // Same end positions, but the second value is 3 instead of 2, so this is a different edge and
    // is kept; only the reversed copy above is dropped.
    EdgeProbe::insertEdge(set, {{0, 0, 1}, {5, 5, 3}});
    EXPECT_EQ(set.size(), 2u);
}

TEST(BlendConstraintMesh, RefusesUnusableLayouts) {
    auto valid = layoutOf(BlendTest::kLayoutObj);
    // The corners have y = 1, 1 and 2, so the triangle is not level and gets its own message,
    // although it has UVs and normals.
    auto lifted = layoutOf("v 0 1 0\nv 10 1 0\nv 10 2 10\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 1 0\nf 1/1/1 2/2/1 3/3/1\n");
    struct Case {
        std::shared_ptr<OBJScreen> layout;
        Point<int, 2> uvSize;
        const wchar_t* message;
    };
    const Case cases[] = {
        {valid, {0, 10}, L"Cannot create a blender of zero size "},
        {valid, {10, 0}, L"Cannot create a blender of zero size "},
        {std::make_shared<OBJScreen>(), {10, 10}, L"Invalid Layout Tessaltion"},
        {nullptr, {10, 10}, L"Invalid Layout Tessaltion"},
        {lifted, {10, 10}, L"Invalid Custom Planar Layout File Specified"},
    };
    for (const Case& c : cases) {
        // A missing exception is recorded and the loop goes on to the next case; an exception of
        // another type would leave the test.
        try {
            BlendConstraintMesh mesh(c.layout, BlendConstraintMesh::ChannelToU, {100, 50}, c.uvSize);
            ADD_FAILURE() << "no exception";
        } catch (const HalvaneException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
}

TEST(CustomPlanarScreenToChannelMap, LoadsItsLayoutFileOrReportsWhy) {
    // An empty name is no error: the map is built with an invalid layout and a resolution of zero.
    CustomPlanarScreenToChannelMap empty(L"", nullptr);
    EXPECT_EQ(empty.getFilename(), L"");
    EXPECT_FALSE(empty.getLayout().isValid());
    EXPECT_EQ(empty.getResolution(), (Point<int, 2>{0, 0}));

    BlendTest::TemporaryFolder folder;
    const auto good = folder.path() / "good.obj";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the map opens it.
    std::ofstream(good) << BlendTest::kLayoutObj;
    CustomPlanarScreenToChannelMap map(good.wstring(), nullptr);
    EXPECT_EQ(map.getFilename(), good.wstring());
    EXPECT_TRUE(map.getLayout().isValid());
    EXPECT_EQ(map.getScreenGeometry(), nullptr);

    const auto noNormals = folder.path() / "bad.obj";
    // The face refers to positions only; the expected reason names the missing normals.
    std::ofstream(noNormals) << "v 0 0 0\nv 1 0 0\nv 1 0 1\nf 1 2 3\n";
    const std::pair<std::wstring, std::wstring> failures[] = {
        {(folder.path() / "absent.obj").wstring(), L"Could not open the file."},
        {noNormals.wstring(), L"No normals found in the file."},
    };
    for (const auto& [path, reason] : failures) {
        try {
            CustomPlanarScreenToChannelMap failed(path, nullptr);
            ADD_FAILURE();
        } catch (const HalvaneException& e) {
            EXPECT_EQ(e.getMessage(),
                      L"Custom Planar file is missing or invalid:\n" + path + L" (err: " + reason + L")");
        }
    }
    try {
        // The layout file is the one that loaded above, so the exception can only be due to the
        // screen geometry, a default-built screen.
        CustomPlanarScreenToChannelMap unparameterised(good.wstring(), std::make_shared<OBJScreen>());
        ADD_FAILURE();
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.getMessage(), L"screen geometry must be parameterized");
    }
}
