/*
 * Checks a map between channel pixels and UV coordinates, built from an OBJ layout, from a layout
 * file or directly from polylines. A constructor turns its input into four sets of constraint
 * edges, one for each direction, and lookups then read lattices blended from those edges. The
 * tests follow that path: names and lookups in both directions, refused input and sizes, the edge
 * sets on their own, and the text images dumped from lattices and constraints. Lookups return 1.0
 * when they answer and 0.0 outside the lattice, so each test asserts the return value before it
 * trusts the output point.
 */
#include "PlyraControl/raster/RasterBlenderChannelToUVMap.h"
#include "PlyraScreen/ObjLoadException.h"
#include "PlyraScreen/Triangle.h"
#include "Common/HalvaneException.h"

#include "FakeBlendOwner.h"
#include "TestFiles.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using Map = RasterBlenderChannelToUVMap;
using P2 = Point<double, 2>;

// Steps along each side of the UV lattice. There is one sample more than steps, so 64 steps put
// samples at 0/64 through 64/64 and UV 1.0 still has a sample of its own.
constexpr std::uint64_t kUV = 64;
const Point<int, 2> kChannel{100, 50};

// Shows the edge-set builders, which the constructors use inside.
struct EdgeProbe : RasterBlenderChannelToUVMap {
    using RasterBlenderChannelToUVMap::generateEdgeSetsFromPolylines;
    using RasterBlenderChannelToUVMap::generateEdgeSetsFromTriangles;
};

std::unique_ptr<Map> layoutMap() {
    // The stream ends with this function while the map lives on, so the constructor has to take
    // all it needs from it before returning.
    std::istringstream layout(BlendTest::kLayoutObj);
    return std::make_unique<Map>(layout, kChannel, kUV);
}

// The outline of the 100 x 50 channel with the UV square around it, as polylines.
std::vector<Map::Polyline> outline() {
    // Each point pairs a channel position with its UV. The two polylines meet at (0, 0) and (100,
    // 50), which closes the rectangle with four segments and no diagonal.
    return {{{P2(0, 0), P2(0, 0)}, {P2(100, 0), P2(1, 0)}, {P2(100, 50), P2(1, 1)}},
            {{P2(100, 50), P2(1, 1)}, {P2(0, 50), P2(0, 1)}, {P2(0, 0), P2(0, 0)}}};
}

std::string fileText(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as written, so comparisons with expected text also cover the
    // line ends.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names one instantiation of the helper: it runs a callable and gives the message of the
// HalvaneException thrown, for comparison with a wide string.
constexpr auto messageOf = &PlyraTest::thrownMessage<HalvaneException>;

}  // namespace

TEST(RasterBlenderChannelToUVMap, NamesItsSpaces) {
    auto map = layoutMap();
    // Asking through the interface as well pins the direction of the mapping at compile time:
    // channel is the source, UV the destination.
    const IMapping<ChannelSpace, ScreenUVSpace>& base = *map;
    EXPECT_EQ(map->sourceId(), "ChannelSpace");
    EXPECT_EQ(map->destinationId(), "ScreenUVSpace");
    EXPECT_EQ(base.sourceId(), "ChannelSpace");
    EXPECT_EQ(base.destinationId(), "ScreenUVSpace");
}

TEST(RasterBlenderChannelToUVMap, MapsALayoutBothWays) {
    auto map = layoutMap();
    struct Case {
        P2 channel, uv;
    };
    // The point (25, 40) has different fractions on its two axes, 25/100 = 0.25 and 40/50 = 0.8,
    // so swapped axes or a flipped v would show. The other points lie on the diagonal and could
    // hide a swap.
    const Case cases[] = {{{0, 0}, {0, 0}}, {{50, 25}, {0.5, 0.5}}, {{25, 40}, {0.25, 0.8}}, {{100, 50}, {1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel.x * 1000 + c.channel.y);
        // Starts at a value no case expects, so a lookup that returns 1.0 without writing its
        // output fails the checks below.
        P2 uv(-5, -5);
        ASSERT_EQ(map->mapSourceToDestination(c.channel, uv), 1.0);
        EXPECT_NEAR(uv.x, c.uv.x, 0.01);
        EXPECT_NEAR(uv.y, c.uv.y, 0.01);
        P2 channel(-5, -5);
        ASSERT_EQ(map->mapDestinationToSource(c.uv, channel), 1.0);
        // The way back is coarser: one UV step covers 100/64, about 1.56 channel pixels, in x and
        // 50/64, about 0.78, in y. That is why the tolerances are wider than for UV and differ
        // between the axes.
        EXPECT_NEAR(channel.x, c.channel.x, 1.0);
        EXPECT_NEAR(channel.y, c.channel.y, 0.5);
    }
}

TEST(RasterBlenderChannelToUVMap, AnswersZeroOutsideItsLattices) {
    auto map = layoutMap();
    P2 out(7, 7);
    // The channel lattice includes its far edge, 0 to 100 and 0 to 50, so 101 and 51 are the first
    // whole positions outside it.
    EXPECT_EQ(map->mapSourceToDestination({101, 50}, out), 0.0);
    EXPECT_EQ(map->mapSourceToDestination({50, 51}, out), 0.0);
    EXPECT_EQ(map->mapSourceToDestination({-1, 5}, out), 0.0);
    // One lattice step past the end: 65/64 = 1.015625.
    EXPECT_EQ(map->mapDestinationToSource({(kUV + 1.0) / kUV, 0.5}, out), 0.0);
    EXPECT_EQ(map->mapDestinationToSource({0.5, (kUV + 1.0) / kUV}, out), 0.0);
    EXPECT_EQ(out, P2(7, 7)) << "left untouched";
    // The last sample itself still belongs to the lattice, so the limit is inclusive.
    EXPECT_EQ(map->mapDestinationToSource({1, 1}, out), 1.0);
}

TEST(RasterBlenderChannelToUVMap, RefusesLayoutsThatDoNotLoad) {
    EXPECT_EQ(messageOf([] {
                  std::istringstream empty;
                  Map map(empty, kChannel, kUV);
              }),
              L"Invalid Custom Planar Layout Geometry");
    // No texture coordinates: loads, but without a parameterisation.
    const std::string flat = "v 0 0 0\nv 100 0 0\nv 100 0 50\nvn 0 1 0\nf 1//1 2//1 3//1\n";
    // The face entries have the form vertex//normal with the texture index left out. The text
    // parses, so the refusal comes from the missing UVs and not from the syntax.
    EXPECT_EQ(messageOf([&] {
                  std::istringstream layout(flat);
                  Map map(layout, kChannel, kUV);
              }),
              L"Invalid Custom Planar Layout Geometry");
    // Caught by its own type instead of through messageOf, so that both the loader's exception
    // type and its message are pinned.
    try {
        std::istringstream noVertices("vt 0 0\nvn 0 1 0\n");
        Map map(noVertices, kChannel, kUV);
        ADD_FAILURE() << "no exception";
    } catch (const PlyraScreen::ObjLoadException& e) {
        EXPECT_EQ(e.getMessage(), L"No vertices found in the file.");
    }

    PlyraControlTest::TempDir dir;
    {
        // The inner scopes close each file, and so flush it, before a map opens it by name.
        std::ofstream file(dir / "flat.obj");
        file << flat;
    }
    {
        // As a modelling program writes it: CR LF line ends.
        std::ofstream file(dir / "layout.obj", std::ios::binary);
        std::string text = BlendTest::kLayoutObj;
        // After the insertion the line feed sits at at + 1, so the search resumes at at + 2.
        // Resuming any earlier would find the same line feed again and never end.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, "\r");
        file << text;
    }
    // The same flat geometry gives a different message when it comes from a file than when it
    // comes from a stream, and a file that cannot be opened gives a third.
    EXPECT_EQ(messageOf([&] { Map map((dir / "flat.obj").wstring(), kChannel, kUV); }),
              L"Invalid Custom Planar Layout File Name Specified");
    EXPECT_EQ(messageOf([&] { Map map((dir / "missing.obj").wstring(), kChannel, kUV); }), L"Could not open the file.");
    Map fromFile((dir / "layout.obj").wstring(), kChannel, kUV);
    P2 uv;
    ASSERT_EQ(fromFile.mapSourceToDestination({50, 25}, uv), 1.0);
    EXPECT_NEAR(uv.x, 0.5, 0.01);
}

TEST(RasterBlenderChannelToUVMap, RefusesResolutionsOfZero) {
    struct Case {
        Point<int, 2> channel;
        std::uint64_t uv;
    };
    // Each case spoils one size and leaves the others valid. The last one, 1ull << 32, is not zero
    // but has 32 zero low bits, so it would become 0 if narrowed to 32 bits before the check.
    const Case cases[] = {{{0, 50}, kUV}, {{100, 0}, kUV}, {{-3, 50}, kUV}, {kChannel, 0}, {kChannel, 1ull << 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel.x * 1000 + c.channel.y);
        // The layout itself is good, so the size is the only reason to refuse. The polyline
        // constructor below must refuse the same sizes with the same message.
        EXPECT_EQ(messageOf([&] {
                      std::istringstream layout(BlendTest::kLayoutObj);
                      Map map(layout, c.channel, c.uv);
                  }),
                  L"Cannot create a blender of zero size ");
        EXPECT_EQ(messageOf([&] { Map map(outline(), c.channel, c.uv); }), L"Cannot create a blender of zero size ");
    }
    // The smallest sizes work.
    Map smallest(outline(), {1, 1}, 1);
    P2 uv;
    // The outline still reaches to (100, 50), far beyond this 1 x 1 channel, so most of it lies
    // off the lattice. Only the fact of an answer is checked, not its UV.
    EXPECT_EQ(smallest.mapSourceToDestination({1, 1}, uv), 1.0);
}

TEST(RasterBlenderChannelToUVMap, BuildsOneEdgePerSegmentOnce) {
    const std::vector<Map::Polyline> single = {{{P2(1, 1), P2(0.5, 0.5)}}};
    for (const auto& set : EdgeProbe::generateEdgeSetsFromPolylines(single, {10, 10}))
        EXPECT_TRUE(set.second.empty());
    // A lone point makes no segment, yet all four directions must be present, so callers can look
    // up any of them without a missing key.
    EXPECT_EQ(EdgeProbe::generateEdgeSetsFromPolylines(single, {10, 10}).size(), 4u);

    const std::vector<Map::Polyline> three = {{{P2(0, 0), P2(0, 0)}, {P2(10, 0), P2(0.5, 0)}, {P2(10, 8), P2(0.5, 1)}}};
    // The second argument scales UV to lattice units: u = 0.5 becomes 5 and v = 1 becomes 20.
    // Three points in a row give two segments.
    const Map::EdgeSets sets = EdgeProbe::generateEdgeSetsFromPolylines(three, {10, 20});
    for (const auto& set : sets)
        EXPECT_EQ(set.second.size(), 2u) << set.first;
    // Direction 0 lies over the scaled UV and holds channel x; direction 3 over the channel and holds v.
    const std::vector<ConstraintPoint>& first = *sets.at(Map::DestinationToSourceX).begin();
    // An edge holds just its two end points, not the pixels between them.
    EXPECT_EQ(first.size(), 2u);
    const auto& edgesV = sets.at(Map::SourceToDestinationV);
    bool found = false;
    // Searches for the edge, so the test does not depend on the order within the set. The segment
    // from (10, 0) to (10, 8) has v going from 0 to 1, which scaled by 20 gives the end values 0
    // and 20.
    for (const auto& edge : edgesV)
        if (edge[0].x == 10 && edge[0].y == 0 && edge[1].y == 8) {
            found = true;
            EXPECT_EQ(edge[0].value, 0.0);
            EXPECT_EQ(edge[1].value, 20.0);
        }
    EXPECT_TRUE(found);

    // The same segment walked in both directions must collapse into one edge, as happens wherever
    // neighbouring shapes share a side.
    const std::vector<Map::Polyline> twice = {{{P2(0, 0), P2(0, 0)}, {P2(10, 0), P2(1, 0)}},
                                              {{P2(10, 0), P2(1, 0)}, {P2(0, 0), P2(0, 0)}}};
    for (const auto& set : EdgeProbe::generateEdgeSetsFromPolylines(twice, {10, 10}))
        EXPECT_EQ(set.second.size(), 1u) << set.first;

    PlyraScreen::Triangle triangle;
    // Lays the corner in the plane y = 0, so x and z carry the position, as in the flat layout
    // text above.
    const auto corner = [](double x, double z, double u, double v) {
        PlyraScreen::MeshVertex vertex;
        vertex.position = {x, 0, z};
        vertex.uv = {u, v};
        return vertex;
    };
    triangle.corners = {corner(0, 0, 0, 0), corner(10, 0, 1, 0), corner(10, 10, 1, 1)};
    // Two identical triangles have six sides but only three different edges, and each direction
    // keeps three.
    for (const auto& set : EdgeProbe::generateEdgeSetsFromTriangles({triangle, triangle}, {10, 10}))
        EXPECT_EQ(set.second.size(), 3u) << set.first;
}

TEST(RasterBlenderChannelToUVMap, MapsPolylinesLikeTheLayout) {
    Map map(outline(), kChannel, kUV);
    P2 uv;
    ASSERT_EQ(map.mapSourceToDestination({50, 0}, uv), 1.0);
    EXPECT_NEAR(uv.x, 0.5, 0.02);
    // The point lies on an outline edge where v is 0 at both ends, hence the tight tolerance. The
    // centre below touches no constraint and gets its value from the blend alone, so it is given
    // far more room.
    EXPECT_NEAR(uv.y, 0.0, 1e-9);
    ASSERT_EQ(map.mapSourceToDestination({50, 25}, uv), 1.0);
    EXPECT_NEAR(uv.x, 0.5, 0.05);
    EXPECT_NEAR(uv.y, 0.5, 0.05);
    P2 channel;
    ASSERT_EQ(map.mapDestinationToSource({1, 1}, channel), 1.0);
    EXPECT_NEAR(channel.x, 100, 1e-9);
    EXPECT_NEAR(channel.y, 50, 1e-9);
}

TEST(RasterBlenderChannelToUVMap, DumpsBlendsAndConstraintsAsPlainTextImages) {
    PlyraControlTest::TempDir dir;
    // Without any edge every lattice is 0: every value is written as "  0 ".
    Map empty(std::vector<Map::Polyline>{}, {4, 2}, 3);
    // A channel of 4 x 2 gives 5 x 3 samples, and the header states samples, not steps. The UV
    // lattice of 3 steps is dumped as 4 x 4 below.
    empty.dumpBlends((dir / "u.pgm").string(), Map::SourceToDestinationU);
    std::string expected = "P2\n5 3\n65535\n";
    for (int row = 0; row < 3; ++row)
        expected += "  0   0   0   0   0 \n";
    EXPECT_EQ(fileText(dir / "u.pgm"), expected);
    empty.dumpBlends((dir / "x.pgm").string(), Map::DestinationToSourceX);
    EXPECT_EQ(fileText(dir / "x.pgm").substr(0, 12), "P2\n4 4\n65535");
    // Blends can be dumped without any edge, but constraints cannot: that call throws.
    EXPECT_THROW(empty.dumpConstraints((dir / "c.pgm").string(), Map::SourceToDestinationU), std::runtime_error);

    auto map = layoutMap();
    map->dumpBlends((dir / "layout-u.pgm").string(), Map::SourceToDestinationU);
    std::istringstream text(fileText(dir / "layout-u.pgm"));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "P2");
    std::getline(text, line);
    EXPECT_EQ(line, "101 51");
    std::getline(text, line);
    EXPECT_EQ(line, "65535");
    int rows = 0;
    while (std::getline(text, line)) {
        ++rows;
        // With start position 0, rfind matches only at the beginning of the line, so this is a
        // prefix test. Together with the suffix test it pins the scaling of u from 0..1 to
        // 0..65535 in every row.
        ASSERT_EQ(line.rfind("  0 ", 0), 0u) << "u = 0 at the left edge, the minimum";
        ASSERT_EQ(line.substr(line.size() - 6), "65535 ") << "u = 1 at the right edge, the maximum";
    }
    EXPECT_EQ(rows, 51);

    // The constraints of the outline: u at the outline's pixels, nothing (0) inside.
    map->dumpConstraints((dir / "constraints-u.pgm").string(), Map::SourceToDestinationU);
    std::istringstream constraints(fileText(dir / "constraints-u.pgm"));
    // Skips the format, size and maximum lines; the next line is the first pixel row, the top side
    // of the outline, which ends where u = 1.
    for (int i = 0; i < 3; ++i)
        std::getline(constraints, line);
    std::getline(constraints, line);
    EXPECT_EQ(line.substr(line.size() - 6), "65535 ");
}
