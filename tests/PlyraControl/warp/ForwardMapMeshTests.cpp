/*
 * Bends small meshes through their control points and checks that the warp built on them maps,
 * copies, resamples and repairs its edges accordingly. The warp holds its mesh by shared pointer,
 * so whether two warps hold the same pointer decides whether an edit to one shows in the other.
 * Grid sizes given to the warp read columns first, while Mesh and its point lookups read rows
 * first.
 */
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/PlyraException.h"
#include "Transforms/ControlCurve.h"
#include "Transforms/Mesh.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Halvane::Transforms::IControlCurve;
using Halvane::Transforms::Mesh;

// The two counts are checked separately: 1 by 5 and 5 by 1 each fail on one axis, and zero or
// negative counts give the same code and text.
TEST(ForwardMapMesh, GridNeedsTwoColumnsAndTwoRows) {
    const Point2I grids[] = {{1, 5}, {5, 1}, {0, 0}, {-2, 3}};
    for (const Point2I& grid : grids) {
        SCOPED_TRACE(testing::Message() << grid.x << " x " << grid.y);
        EXPECT_EQ(WarpTest::plyraErrorOf([&] {
                      ForwardMapMesh(grid.x, grid.y, {1920, 1200});
                  }),
                  std::make_pair(int(PlyraException::GeneralError),
                                 std::wstring(L"Invalid grid resolution specified for forward map")));
    }
    // Unequal counts make a swap of columns and rows visible.
    const ForwardMapMesh warp(5, 3, {1920, 1200});
    EXPECT_EQ(warp.getResolution(), Point2I(5, 3));
    EXPECT_EQ(warp.getMesh()->getCols(), 5);
    EXPECT_EQ(warp.getMesh()->getRows(), 3);
}

TEST(ForwardMapMesh, MapsThroughTheMeshInBothDirections) {
    ForwardMapMesh warp(3, 3, {1920, 1200});
    // The centre node goes from (960, 600) to (1000, 580), so the probe at (900, 650) lies in a
    // bent cell.
    warp.getMesh()->getPoint(1, 1)->movePoint(40.0f, -20.0f);
    const Point2F direct = warp.getMesh()->getForwardMesh().map(900.0f, 650.0f);
    EXPECT_EQ(warp.map(900.0f, 650.0f), Point2D(direct));
    // Addresses are compared: the warp has to hand out the mesh's own fields and not copies of
    // them.
    EXPECT_EQ(&warp.getForwardMap(), &warp.getMesh()->getForwardMesh());
    EXPECT_EQ(&warp.getReverseMap(), &warp.getMesh()->getReverseMesh());
    const Point2F back = warp.getReverseMap().map(direct.x, direct.y);
    EXPECT_NEAR(back.x, 900.0f, 1e-2);
    EXPECT_NEAR(back.y, 650.0f, 1e-2);
}

TEST(ForwardMapMesh, CopiesOwnTheirMeshAndAssignmentsShareIt) {
    ForwardMapMesh source(3, 3, {1920, 1200});
    const auto clone = source.clone();
    ForwardMapMesh copy(source);
    ForwardMapMesh assigned(2, 2, {1920, 1200});
    assigned = source;
    EXPECT_NE(copy.getMesh(), source.getMesh());
    EXPECT_EQ(assigned.getMesh(), source.getMesh());

    // The edit comes after the copies were made. The copy and the clone must still answer as
    // unmoved grids, while the assigned warp follows the moved node.
    source.getMesh()->getPoint(1, 1)->movePoint(100.0f, 0.0f);
    EXPECT_NE(source.map(960.0f, 600.0f), Point2D(960.0, 600.0));
    EXPECT_EQ(copy.map(960.0f, 600.0f), Point2D(960.0, 600.0));
    EXPECT_EQ(clone->map(960.0f, 600.0f), Point2D(960.0, 600.0));
    EXPECT_EQ(assigned.map(960.0f, 600.0f), source.map(960.0f, 600.0f));
}

TEST(ForwardMapMesh, BorderedFlagFollowsTiling) {
    ForwardMapMesh warp(3, 3, {1920, 1200});
    EXPECT_FALSE(warp.getMesh()->isBordered());
    warp.setTilingEnabled(true);
    EXPECT_TRUE(warp.getMesh()->isBordered());
    // The copy has a separate mesh, so the flag must be carried over to it.
    EXPECT_TRUE(ForwardMapMesh(warp).getMesh()->isBordered());
    warp.setTilingEnabled(false);
    EXPECT_FALSE(warp.getMesh()->isBordered());

    // Through the base as well: turning tiling on for a wall tile borders the mesh.
    ForwardMap& base = warp;
    base.setTiling({1, 2}, {1, 1}, {1920, 1200}, 25, 25);
    EXPECT_TRUE(warp.getMesh()->isBordered());
}

TEST(ForwardMapMesh, SetResolutionResamplesOrTakesTheGivenMesh) {
    ForwardMapMesh warp(3, 3, {1920, 1200});
    warp.getMesh()->getPoint(1, 1)->movePoint(30.0f, 10.0f);
    // This second share keeps the old mesh alive after the warp lets go of it, so it can serve as
    // the reference below.
    const auto original = warp.getMesh();

    // The present grid: nothing changes, even with another mesh given.
    warp.setResolution(std::make_shared<Mesh>(3, 3, 1920, 1200), 3, 3);
    EXPECT_EQ(warp.getMesh(), original);

    // An empty pointer: the present mesh resampled, shape kept.
    warp.setResolution(nullptr, 5, 4);
    EXPECT_NE(warp.getMesh(), original);
    EXPECT_EQ(warp.getResolution(), Point2I(5, 4));
    EXPECT_EQ(warp.getScreenDimensions(), Point2I(1920, 1200));
    // Each new node sits where the previous mesh maps it.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 5; ++col) {
            // getGridPosition gives the node's unmoved place; the position stored for the node is
            // checked against the old mesh there.
            const Point2F node = warp.getMesh()->getGridPosition(row, col);
            const Point2F expected = original->getForwardMesh().map(node.x, node.y);
            EXPECT_NEAR(warp.getMesh()->getPoint(row, col)->getX(), expected.x, 1e-3);
            EXPECT_NEAR(warp.getMesh()->getPoint(row, col)->getY(), expected.y, 1e-3);
        }
    }

    // A given mesh of another grid is taken as it is.
    const auto given = std::make_shared<Mesh>(2, 6, 1920, 1200);
    // The same grid in both orders: the mesh was built with 2 rows and 6 columns, and is named
    // here as 6 columns and 2 rows.
    warp.setResolution(given, 6, 2);
    EXPECT_EQ(warp.getMesh(), given);
}

TEST(ForwardMapMesh, ContinuityBringsABorderedMeshBackToTheEdges) {
    ForwardMapMesh warp(3, 3, {1920, 1200});
    warp.setTilingEnabled(true);
    // Moved without the curves: off every edge.
    warp.getMesh()->getPoint(1, 0)->setX(25.0f);
    warp.getMesh()->getPoint(1, 2)->setX(1900.0f);
    warp.getMesh()->getPoint(0, 1)->setY(-30.0f);
    warp.getMesh()->getPoint(2, 1)->setY(1150.0f);
    warp.getMesh()->getPoint(1, 1)->setX(1000.0f);
    warp.enforceWarpContinuity();
    // Left and right nodes are pulled back in x, top and bottom nodes in y: 25 becomes 0, 1900
    // becomes 1920, -30 becomes 0 and 1150 becomes 1200.
    EXPECT_EQ(warp.getMesh()->getPoint(1, 0)->getX(), 0.0f);
    EXPECT_EQ(warp.getMesh()->getPoint(1, 2)->getX(), 1920.0f);
    EXPECT_EQ(warp.getMesh()->getPoint(0, 1)->getY(), 0.0f);
    EXPECT_EQ(warp.getMesh()->getPoint(2, 1)->getY(), 1200.0f);
    EXPECT_EQ(warp.getMesh()->getPoint(1, 1)->getX(), 1000.0f);  // inner points keep their place

    std::vector<IControlCurve*> rows, columns;
    warp.getHorizontalControlCurves(rows);
    warp.getVerticalControlCurves(columns);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(columns.size(), 3u);
}
