/*
 * Exercises what a control-point warp and a mesh warp share through their base: default settings,
 * tiling, copying of settings, XML text, and the rotate and mirror calls. Settings::of() takes the
 * settings as one snapshot that is compared whole, so a change shows even in a setting the test
 * does not name. Tests that check whether settings were kept call setUnusualSettings() first,
 * because a value reset to its default would otherwise go unnoticed.
 */
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/PlyraException.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

using WarpTest::Settings;

TEST(ForwardMap, NewWarpCoversTheWholeInputWithDefaultSettings) {
    const ForwardMapRBF rbf({1920, 1200}, 3, 4);
    // Columns come first here, while the constructor above takes rows first; both build 4 columns
    // and 3 rows.
    const ForwardMapMesh mesh(4, 3, {1920, 1200});
    for (const ForwardMap* warp : {static_cast<const ForwardMap*>(&rbf), static_cast<const ForwardMap*>(&mesh)}) {
        const Settings expected{false, false, false, {1920, 1200}, {0, 0}, {1920, 1200}, 25.0, 25.0, 0};
        EXPECT_TRUE(Settings::of(*warp) == expected);
        EXPECT_TRUE(warp->preferForwardMap());
        EXPECT_EQ(warp->getScreenDimensions(), Point2I(1920, 1200));
        EXPECT_EQ(warp->getResolution(), Point2I(4, 3));
    }
}

// In tiles and tile, x counts rows and y counts columns, with tile starting at 1; the input, size
// and position are ordinary x and y. vPercent is the overlap between rows and hPercent the overlap
// between columns.
struct TilingCase {
    const char* name;
    Point2I tiles, tile, input;
    double vPercent, hPercent;
    Point2I size, position;
};

TEST(ForwardMap, SetTilingGivesEveryTileOneSizeEndingAtTheInputEdge) {
    // Two columns at 25 percent give a width of 1920 / (2 - 0.25) = 1097 with the fraction cut,
    // and the second tile starts at 1920 - 1097 = 823. Three columns at 10 percent give 1920 / (3
    // - 2 * 0.1) = 685, and two rows at 20 percent give 1080 / (2 - 0.2) = 600.
    const TilingCase cases[] = {
        {"second of two across", {1, 2}, {1, 2}, {1920, 1080}, 25, 25, {1097, 1080}, {823, 0}},
        {"first of two across", {1, 2}, {1, 1}, {1920, 1080}, 25, 25, {1097, 1080}, {0, 0}},
        {"last of 2 x 3", {2, 3}, {2, 3}, {1920, 1080}, 20, 10, {685, 600}, {1235, 480}},
        {"middle of 2 x 3", {2, 3}, {1, 2}, {1920, 1080}, 20, 10, {685, 600}, {617, 0}},
        {"single tile", {1, 1}, {1, 1}, {1920, 1200}, 25, 25, {1920, 1200}, {0, 0}},
        {"no overlap", {2, 2}, {2, 2}, {1920, 1080}, 0, 0, {960, 540}, {960, 540}},
    };
    for (const TilingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ForwardMapRBF warp({1024, 768}, 2, 2);
        // Raised first so that setTiling() can be seen to clear it.
        warp.setApplyWarpShift(true);
        warp.setTiling(c.tiles, c.tile, c.input, c.vPercent, c.hPercent);
        EXPECT_EQ(warp.getInputWindowSize(), c.size);
        EXPECT_EQ(warp.getInputWindowPosition(), c.position);
        EXPECT_EQ(warp.getInputResolution(), c.input);
        EXPECT_TRUE(warp.isTilingEnabled());
        EXPECT_FALSE(warp.isApplyWarpShift());
        EXPECT_EQ(warp.getvBlendPercent(), c.vPercent);
        EXPECT_EQ(warp.gethBlendPercent(), c.hPercent);
    }
}

TEST(ForwardMap, SetTilingRefusesWallsWithoutTilesAndChangesNothing) {
    struct Case {
        const char* name;
        Point2I tiles;
        double vPercent, hPercent;
    };
    // At 200 percent overlap two columns leave 2 - 1 * 2 = 0 to divide the input width by, so this
    // wall is refused like one without columns.
    const Case cases[] = {{"no rows", {0, 2}, 25, 25},
                          {"no columns", {2, 0}, 25, 25},
                          {"negative columns", {1, -3}, 25, 25},
                          {"overlap that leaves no width", {1, 2}, 25, 200},
                          {"not a number", {1, 2}, 25, std::nan("")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForwardMapRBF warp({1920, 1080}, 2, 2);
        WarpTest::setUnusualSettings(warp);
        const Settings before = Settings::of(warp);
        const auto error = WarpTest::plyraErrorOf([&] {
            warp.setTiling(c.tiles, {1, 1}, {1920, 1080}, c.vPercent, c.hPercent);
        });
        EXPECT_EQ(error.first, PlyraException::InvalidArgument);
        EXPECT_TRUE(Settings::of(warp) == before);
    }
}

TEST(ForwardMap, CopiesAndClonesKeepEverySetting) {
    ForwardMapRBF rbf({1920, 1080}, 2, 2);
    ForwardMapMesh mesh(2, 2, {1920, 1080});
    for (ForwardMap* warp : {static_cast<ForwardMap*>(&rbf), static_cast<ForwardMap*>(&mesh)}) {
        WarpTest::setUnusualSettings(*warp);
        const Settings expected = Settings::of(*warp);
        EXPECT_TRUE(Settings::of(*warp->clone()) == expected);
    }
    EXPECT_TRUE(Settings::of(ForwardMapRBF(rbf)) == Settings::of(rbf));
    EXPECT_TRUE(Settings::of(ForwardMapMesh(mesh)) == Settings::of(mesh));
    ForwardMapRBF assignedRbf({640, 480}, 2, 2);
    assignedRbf = rbf;
    EXPECT_TRUE(Settings::of(assignedRbf) == Settings::of(rbf));
    ForwardMapMesh assignedMesh(2, 2, {640, 480});
    assignedMesh = mesh;
    EXPECT_TRUE(Settings::of(assignedMesh) == Settings::of(mesh));
}

TEST(ForwardMap, ElementTextIsTheWriterAtIndentZeroWithoutVersion) {
    ForwardMapRBF warp({640, 480}, 2, 2);
    WarpTest::setUnusualSettings(warp);
    EXPECT_EQ(warp.toXml(), WarpTest::written(warp, 0, false, L"0", false));
    // Searching backwards from position 0 can match just at the start, so this checks how the text
    // begins.
    EXPECT_EQ(warp.toXml().rfind(L"<RBFWarp>\n", 0), 0u);
}

TEST(ForwardMap, RotateAndMirrorsReachTheGeometry) {
    ForwardMapRBF rbf({1000, 1000}, 2, 2);
    ForwardMapMesh mesh(2, 2, {1000, 1000});
    for (ForwardMap* warp : {static_cast<ForwardMap*>(&rbf), static_cast<ForwardMap*>(&mesh)}) {
        // The three calls build on each other. Mirroring x about 500 takes the origin to (1000,
        // 0), and mirroring y about 400 takes it to (1000, 800). The quarter turn about (500, 500)
        // then turns the offset (500, 300) into (-300, 500), which gives (200, 1000).
        warp->mirrorHorizontal(500.0f);
        WarpTest::expectNear(warp->map(0.0f, 0.0f), Point2D(1000, 0), 1e-3);
        warp->mirrorVertical(400.0f);
        WarpTest::expectNear(warp->map(0.0f, 0.0f), Point2D(1000, 800), 1e-3);
        warp->rotate(90.0f, 500.0f, 500.0f);
        WarpTest::expectNear(warp->map(0.0f, 0.0f), Point2D(200, 1000), 1e-2);
    }
}
