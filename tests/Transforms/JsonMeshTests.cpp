/*
 * Checks the JSON mesh text in both directions: points and whole meshes are written, and texts are
 * read back into a radial basis function. meshTextOf builds the frame of the text by hand, which
 * gives the writer something to be compared with and the reader its input. The text carries
 * neither a grid size nor identifiers, so the reader infers rows and columns from the input
 * positions and supplies identifiers itself. When the positions form no full grid, the points are
 * kept and the grid becomes 2 x 2. A text that is no mesh yields a null pointer.
 */
#include "Transforms/ControlPoint.h"
#include "Transforms/JsonMesh.h"
#include "Transforms/RadialBasisFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Halvane::Transforms;

namespace {

// The mesh text of a function, written as the projector's JSON mesh writer places the points.
std::string meshTextOf(const RadialBasisFunction& function) {
    std::string text = "{\"whiteWarp\":{\"algorithm\":\"tps\",\"width\":" + std::to_string(function.getWidth()) +
                       ",\"height\":" + std::to_string(function.getHeight()) +
                       ",\"numPoints\":" + std::to_string(function.numPoints()) + ",\"points\":[";
    const ControlPointPtrList points = function.getPoints();
    // The separator goes before every point except the first, so an empty list gives [] and there
    // is no trailing comma.
    for (std::size_t i = 0; i < points.size(); ++i)
        text += (i ? "," : "") + points[i]->toJson();
    return text + "]}}";
}

// The count is passed apart from the points so that a test can make the two disagree; size can be
// replaced to leave out or spoil a dimension.
std::string meshWith(const std::string& points, int count, const std::string& size = "\"width\":100,\"height\":50") {
    return "{\"whiteWarp\":{\"algorithm\":\"tps\"," + size + ",\"numPoints\":" + std::to_string(count) +
           ",\"points\":[" + points + "]}}";
}

}  // namespace

struct PointJsonCase {
    float x, y, originalX, originalY;
    const char* json;
};

TEST(ControlPointJson, WritesInputThenOutputWithShortestFloats) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The struct lists the current position first, but the text writes the original one first, as
    // input: in the first row 0, 0 becomes input and 10.5, 20 becomes output. JSON has no NaN or
    // infinity, so those turn into null. Negative zero keeps its sign.
    const PointJsonCase cases[] = {
        {10.5f, 20.0f, 0.0f, 0.0f, R"({"input":{"x":0,"y":0},"output":{"x":10.5,"y":20}})"},
        {1e6f, -2.5f, 0.1f, -0.0f, R"({"input":{"x":0.1,"y":-0},"output":{"x":1e+06,"y":-2.5}})"},
        {1919.999f, 3.0e-7f, 1920.0f, 1080.0f, R"({"input":{"x":1920,"y":1080},"output":{"x":1919.999,"y":3e-07}})"},
        {nan, inf, -inf, 1.0f, R"({"input":{"x":null,"y":1},"output":{"x":null,"y":null}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The identifier does not reach the text.
        EXPECT_EQ(ControlPoint(c.x, c.y, c.originalX, c.originalY, L"p").toJson(), c.json);
    }
}

TEST(JsonMesh, WritesTheSizeThePointsAndNoBlank) {
    const ControlPointList two = {ControlPoint(10.5f, 20.0f, 0.0f, 0.0f, L"a"),
                                  ControlPoint(1919.0f, 1079.0f, 1920.0f, 1080.0f, L"b")};
    EXPECT_EQ(writeJsonMesh(1920, 1080, two),
              R"({"whiteWarp":{"algorithm":"tps","width":1920,"height":1080,"numPoints":2,"points":[)"
              R"({"input":{"x":0,"y":0},"output":{"x":10.5,"y":20}},)"
              R"({"input":{"x":1920,"y":1080},"output":{"x":1919,"y":1079}}]}})");
    EXPECT_EQ(writeJsonMesh(1920, 1080, {}),
              R"({"whiteWarp":{"algorithm":"tps","width":1920,"height":1080,"numPoints":0,"points":[]}})");
    // The writer does not check the size: -1 and 0 are written as given, although the reader
    // refuses a width of 0.
    EXPECT_EQ(writeJsonMesh(-1, 0, {ControlPoint(1, 2, 3, 4, L"c")}),
              R"({"whiteWarp":{"algorithm":"tps","width":-1,"height":0,"numPoints":1,"points":[)"
              R"({"input":{"x":3,"y":4},"output":{"x":1,"y":2}}]}})");
}

TEST(JsonMesh, ReadsBackWhatTheMeshWriterWrites) {
    RadialBasisFunction original(1920, 1080, 3, 4);
    original.getPointAt(5)->movePoint(12.25f, -7.5f);
    original.getPointAt(11)->movePoint(-30.0f, 4.0f);
    // The position is 700.5, 300 and the original position 690, 310, so this point is displaced as
    // well.
    original.addPoint(700.5f, 300.0f, 690.0f, 310.0f, L"extra", true);

    ControlPointList points;
    // getPoints gives pointers, while the writer is handed a list of points, so each one is
    // copied.
    for (const auto& point : original.getPoints())
        points.push_back(*point);
    EXPECT_EQ(writeJsonMesh(original.getWidth(), original.getHeight(), points), meshTextOf(original));
    const auto read = createRadialBasisFunctionFromJsonMesh(meshTextOf(original));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getWidth(), 1920);
    EXPECT_EQ(read->getHeight(), 1080);
    // The extra point lies inside a cell; every intersection has its point, so the grid stands.
    EXPECT_EQ(read->getRows(), original.getRows());
    EXPECT_EQ(read->getCols(), original.getCols());
    ASSERT_EQ(read->numPoints(), original.numPoints());
    for (int i = 0; i < original.numPoints(); ++i) {
        SCOPED_TRACE(i);
        const ControlPoint* a = original.getPointAt(i);
        const ControlPoint* b = read->getPointAt(i);
        // Exact equality holds because the shortest text of a float reads back as the same float.
        EXPECT_EQ(b->getX(), a->getX());
        EXPECT_EQ(b->getY(), a->getY());
        EXPECT_EQ(b->getOriginalX(), a->getOriginalX());
        EXPECT_EQ(b->getOriginalY(), a->getOriginalY());
        // Identifiers are not in the text, so they need not match the original's; the reader only
        // has to supply some.
        EXPECT_FALSE(b->getUID().empty());
    }
    // Equal points should solve to equal warps, so the mapping is compared too: at a corner, in
    // the interior and at a fractional position.
    const Point<double, 2> probes[] = {{0.0, 0.0}, {640.0, 360.0}, {1500.5, 900.25}};
    for (const auto& p : probes) {
        const auto a = original.mapForward(p);
        const auto b = read->mapForward(p);
        EXPECT_DOUBLE_EQ(b[0], a[0]);
        EXPECT_DOUBLE_EQ(b[1], a[1]);
    }
    EXPECT_EQ(meshTextOf(*read), meshTextOf(original));
}

struct GridCase {
    const char* name;
    int width, height, rows, cols;  // the grid the points are laid out on
    int dropPoint;                  // index of a point left out, or -1
    float nudge;                    // added to the first point's input x
    int expectRows, expectCols;
};

TEST(JsonMesh, InfersTheGridFromTheInputPositions) {
    // The 0.0005 nudge is accepted and 0.01 is not, so the limit lies between them. Dropping index
    // 6 of the 12 points leaves one intersection of the 3 x 4 grid empty, and the reader falls
    // back to 2 x 2.
    const GridCase cases[] = {
        {"3 x 4 grid", 1920, 1080, 3, 4, -1, 0.0f, 3, 4},
        {"17 x 9 grid of odd spacing", 1000, 777, 17, 9, -1, 0.0f, 17, 9},
        {"2 x 2 corners", 640, 480, 2, 2, -1, 0.0f, 2, 2},
        {"within the tolerance", 1920, 1080, 5, 5, -1, 0.0005f, 5, 5},
        {"one intersection missing", 1920, 1080, 3, 4, 6, 0.0f, 2, 2},
        {"off the lines", 1920, 1080, 3, 4, -1, 0.01f, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RadialBasisFunction grid(c.width, c.height, c.rows, c.cols);
        // Only the input position is nudged, because the grid is inferred from inputs; the output
        // stays where it was.
        grid.getPointAt(0)->setOriginalX(grid.getPointAt(0)->getOriginalX() + c.nudge);
        if (c.dropPoint >= 0)
            grid.deletePoint(grid.getPointAt(c.dropPoint), false);
        const auto read = createRadialBasisFunctionFromJsonMesh(meshTextOf(grid));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getRows(), c.expectRows);
        EXPECT_EQ(read->getCols(), c.expectCols);
        // The fallback affects rows and columns only. The points are all kept, for example 11 when
        // one of 12 was dropped.
        EXPECT_EQ(read->numPoints(), grid.numPoints());
    }
}

TEST(JsonMesh, AcceptsMeshesAsOtherToolsWriteThem) {
    // Blanks, CR LF, tabs, members in another order, integers written as reals, negatives.
    const std::string text =
        "{\r\n\t\"whiteWarp\" : {\r\n\t\t\"points\" : [ { \"output\" : { \"y\" : 20.0, "
        "\"x\" : -10.5e0 }, \"input\" : { \"x\" : 0, \"y\" : 0 } } ],\r\n\t\t\"numPoints\" : 1, "
        "\"height\" : 1080, \"width\" : 1920, \"algorithm\" : \"tps\"\r\n\t}\r\n}\r\n";
    const auto read = createRadialBasisFunctionFromJsonMesh(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->numPoints(), 1);
    EXPECT_EQ(read->getPointAt(0)->getX(), -10.5f);
    EXPECT_EQ(read->getPointAt(0)->getY(), 20.0f);

    // A mesh without points is valid and gets the 2 x 2 grid.
    const auto empty = createRadialBasisFunctionFromJsonMesh(meshWith("", 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->numPoints(), 0);
    EXPECT_EQ(empty->getWidth(), 100);
    EXPECT_EQ(empty->getRows(), 2);

    // Without "numPoints" the points count themselves.
    const auto uncounted = createRadialBasisFunctionFromJsonMesh(
        R"({"whiteWarp":{"algorithm":"tps","width":100,"height":50,"points":[{"input":{"x":0,"y":0},"output":{"x":1,"y":2}}]}})");
    ASSERT_TRUE(uncounted);
    EXPECT_EQ(uncounted->numPoints(), 1);
}

TEST(JsonMesh, PointsBetweenTheIntersectionsKeepTheGrid) {
    struct Extra {
        // x and y are the output position; u and v are the input position, from which the grid is
        // inferred.
        float x, y, u, v;
    };
    struct Case {
        const char* name;
        std::vector<Extra> extras;  // points of their own added to a 4 x 3 grid
        int points, rows, columns;
    };
    // A 4 x 3 grid has 12 points, so one extra gives 13 and two give 14. With a fourth column the
    // grid would need 4 * 4 = 16 points, more than there are.
    const Case cases[] = {
        // Every intersection still has its point, so the grid stands.
        {"a point inside a cell", {{500.0f, 400.0f, 480.0f, 360.0f}}, 13, 4, 3},
        // The extra top-edge point counts as a fourth column, whose intersections are missing.
        {"one more on the top edge between two columns",
         {{500.0f, 400.0f, 480.0f, 360.0f}, {700.0f, 10.0f, 700.0f, 0.0f}},
         14,
         2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadialBasisFunction grid(1920, 1080, 4, 3);
        for (const Extra& e : c.extras)
            ASSERT_TRUE(grid.addPoint(e.x, e.y, e.u, e.v, false));
        const auto read = createRadialBasisFunctionFromJsonMesh(meshTextOf(grid));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->numPoints(), c.points);
        EXPECT_EQ(read->getRows(), c.rows);
        EXPECT_EQ(read->getCols(), c.columns);
    }
}

TEST(JsonMesh, RefusesTextsThatAreNoMesh) {
    // A valid point, so that the cases using it fail for their count or their cut-off text and not
    // for the point itself.
    const std::string point = R"({"input":{"x":0,"y":0},"output":{"x":1,"y":2}})";
    // The count must match in both directions: 2 with one point is refused, and so is 1 with two.
    // A size must be whole and within range, and 1e39 exceeds the largest float, about 3.4e38. The
    // last text is a mesh cut off after 60 characters.
    const std::string cases[] = {
        "",
        "not json",
        "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a",
        "[]",
        R"({"whiteWarp":1})",
        R"({"convergence":{"algorithm":"tps","width":100,"height":50,"numPoints":0,"points":[]}})",
        R"({"whiteWarp":{"algorithm":"keystone","width":100,"height":50,"numPoints":0,"points":[]}})",
        R"({"whiteWarp":{"width":100,"height":50,"numPoints":0,"points":[]}})",
        meshWith("", 0, "\"width\":0,\"height\":50"),
        meshWith("", 0, "\"width\":100.5,\"height\":50"),
        meshWith("", 0, "\"width\":100,\"height\":40000"),
        meshWith("", 0, "\"width\":100"),
        meshWith(point, 2),
        meshWith(point + "," + point, 1),
        R"({"whiteWarp":{"algorithm":"tps","width":100,"height":50,"numPoints":null,"points":{}}})",
        R"({"whiteWarp":{"algorithm":"tps","width":100,"height":50,"numPoints":"0","points":[]}})",
        R"({"whiteWarp":{"algorithm":"tps","width":100,"height":50,"numPoints":0,"points":{}}})",
        meshWith(R"({"input":{"x":0,"y":0}})", 1),
        meshWith(R"({"input":{"x":0,"y":0},"output":{"x":"1","y":2}})", 1),
        meshWith(R"({"input":{"x":0},"output":{"x":1,"y":2}})", 1),
        meshWith(R"({"input":{"x":0,"y":0},"output":{"x":1e39,"y":2}})", 1),
        meshWith(R"({"input":{"x":0,"y":0},"output":{"x":null,"y":2}})", 1),
        meshWith(R"([0,0,1,2])", 1),
        meshWith(point, 1).substr(0, 60),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        // A refusal is a null result; an exception would fail the test.
        EXPECT_EQ(createRadialBasisFunctionFromJsonMesh(text), nullptr);
    }
}

TEST(JsonMesh, RefusesMorePointsThanTheSolverTakes) {
    std::string points;
    // The <= makes kMaxSolverPoints + 1 points. Inputs are laid out 100 to a row, so point 250
    // sits at 50, 2 and no two coincide, which rules out a refusal for repeated positions.
    for (int i = 0; i <= kMaxSolverPoints; ++i)
        points += (i ? "," : "") + std::string(R"({"input":{"x":)") + std::to_string(i % 100) + R"(,"y":)" +
                  std::to_string(i / 100) + R"(},"output":{"x":1,"y":2}})";
    // The count matches the list, so the refusal cannot come from a mismatch between them.
    EXPECT_EQ(createRadialBasisFunctionFromJsonMesh(meshWith(points, kMaxSolverPoints + 1)), nullptr);
}
