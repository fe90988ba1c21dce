/*
 * Checks the map that leads from channel pixels to screen UV through a layout and on to world
 * points through a screen, and back again. Maps are built from samples, from layout text in a
 * stream or a file, or by resampling another map. The source decides what a copy does: samples are
 * used again, a file is read again, and a stream-made map refuses. Without a screen the world
 * lookups fail while the layout keeps answering. A failed lookup returns false and leaves its
 * output as it was, which several tests check with marker values.
 */
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/OBJScreen.h"
#include "Common/HalvaneException.h"
#include "TestFiles.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using PlyraControlTest::TempDir;
using PlyraScreen::FlatScreen;
using PlyraScreen::IScreenGeometry;
using Samples = CustomPlanarScreenToChannelMap::Samples;

namespace {

// A columns x rows grid over the channel 0..width x 0..height whose UV runs linearly 0..1.
Samples linearGrid(int columns, int rows, double width = 100, double height = 50) {
    // Samples go row by row with the column running fastest, so sample (c, r) is at c + r *
    // columns. Both counts must be at least 2, because the steps divide by the count less one. UV
    // is simply channel position over size: (25, 10) on 100 x 50 gives (0.25, 0.2).
    Samples samples;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double u = static_cast<double>(c) / (columns - 1);
            const double v = static_cast<double>(r) / (rows - 1);
            samples.push_back({{u * width, v * height}, {u, v}});
        }
    return samples;
}

// Ten units wide and eight high, centred on the origin: x runs from -5 to 5 and z from -4 to 4.
std::shared_ptr<IScreenGeometry> wall() {
    return std::make_shared<FlatScreen>(10.0, 8.0);
}

// Four corner samples are enough, since the layout is linear. The generator hands back a hash that
// is not needed here.
std::string layoutText(double width, double height) {
    PlyraScreen::ScreenDataHash ignored;
    return PlyraScreen::OBJScreen::generateOBJLayoutFormat(linearGrid(2, 2, width, height), {2, 2}, ignored).str();
}

// Runs the given callable and yields the message of the HalvaneException it throws, so the tests
// can compare the whole text.
constexpr auto messageOf = &PlyraTest::thrownMessage<HalvaneException>;

void expectNear(const Point<double, 2>& a, const Point<double, 2>& b, double tolerance = 1e-6) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

}  // namespace

TEST(CustomPlanarScreenToChannelMap, AnEmptyPathAnswersNoLookup) {
    // An empty path is accepted: the map loads nothing and reports an empty name, and the lookups
    // all fail even though a screen is present.
    const CustomPlanarScreenToChannelMap map(std::wstring(), wall());
    EXPECT_EQ(map.getFilename(), L"");
    Point<double, 2> p2{5, 5};
    Point<double, 3> p3{5, 5, 5};
    EXPECT_FALSE(map.mapChannel2DToScreen2D(Point<double, 2>{50, 25}, p2));
    EXPECT_FALSE(map.mapChannel2DToScreen3D(Point<double, 2>{50, 25}, p3));
    EXPECT_FALSE(map.mapScreen2DToChannel2D(Point<double, 2>{0.5, 0.5}, p2));
    EXPECT_FALSE(map.mapScreen3DToChannel2D(Point<double, 3>{0, 0, 0}, p2));
    EXPECT_EQ(p2, (Point<double, 2>{5, 5}));
    EXPECT_EQ(p3, (Point<double, 3>{5, 5, 5}));
}

TEST(CustomPlanarScreenToChannelMap, WithoutAScreenOnlyTheLayoutAnswers) {
    const CustomPlanarScreenToChannelMap map(linearGrid(5, 3), {5, 3}, nullptr);
    EXPECT_EQ(map.getScreenGeometry(), nullptr);
    Point<double, 2> uv;
    ASSERT_TRUE(map.mapChannel2DToScreen2D(Point<double, 2>{25, 10}, uv));
    expectNear(uv, {0.25, 0.2});
    Point<double, 2> channel;
    ASSERT_TRUE(map.mapScreen2DToChannel2D(Point<double, 2>{0.75, 0.5}, channel));
    expectNear(channel, {75, 25});
    Point<double, 3> world{1, 1, 1};
    EXPECT_FALSE(map.mapChannel2DToScreen3D(Point<double, 2>{25, 10}, world));
    // The layout covers this pixel, but the step from UV to the world needs a screen.
    EXPECT_FALSE(map.mapScreen3DToChannel2D(Point<double, 3>{0, 0, 0}, channel));
    // Off the layout nothing maps.
    EXPECT_FALSE(map.mapChannel2DToScreen2D(Point<double, 2>{150, 10}, uv));
    // The bounds come as the smallest and the largest channel corner of the layout.
    const auto bounds = map.getChannelBounds();
    expectNear(bounds.first, {0, 0});
    expectNear(bounds.second, {100, 50});
}

TEST(CustomPlanarScreenToChannelMap, WithAScreenWorldPointsMapBothWays) {
    const CustomPlanarScreenToChannelMap map(linearGrid(3, 3), {3, 3}, wall());
    Point<double, 3> world;
    ASSERT_TRUE(map.mapChannel2DToScreen3D(Point<double, 2>{50, 25}, world));
    EXPECT_NEAR(world.x, 0, 1e-6);
    EXPECT_NEAR(world.z, 0, 1e-6);
    Point<double, 2> channel;
    // On this wall u = (x + 5) / 10 and v = (4 - z) / 8, so v grows downwards. The point (2.5, -2)
    // gives u = 0.75 and v = 0.75, which is channel (75, 37.5).
    ASSERT_TRUE(map.mapScreen3DToChannel2D(Point<double, 3>{2.5, 0, -2}, channel));
    expectNear(channel, {75, 37.5});
    // A UV component of exactly 0 or 1 is not inside the section.
    for (const Point<double, 3> edge : {Point<double, 3>{-5, 0, 0}, {5, 0, 0}, {0, 0, 4}, {0, 0, -4}}) {
        channel = {-1, -1};
        EXPECT_FALSE(map.mapScreen3DToChannel2D(edge, channel));
        EXPECT_EQ(channel, (Point<double, 2>{-1, -1}));
    }
}

TEST(CustomPlanarScreenToChannelMap, AScreenWithoutParameterisationIsRefused) {
    // The face names a vertex and a normal but no texture coordinate, so the mesh loads without a
    // UV parameterisation.
    std::istringstream text("v -1 0 -1\nv 1 0 -1\nv 0 0 1\nvn 0 -1 0\nf 1//1 2//1 3//1\n");
    auto mesh = std::make_shared<PlyraScreen::OBJScreen>();
    mesh->deserialize(text);
    EXPECT_EQ(messageOf([&] { CustomPlanarScreenToChannelMap(std::wstring(), mesh); }),
              L"screen geometry must be parameterized");
    // Both constructors make the check, and the one above makes it even though an empty path
    // leaves no layout to load.
    EXPECT_EQ(messageOf([&] {
                  CustomPlanarScreenToChannelMap(linearGrid(2, 2), {2, 2}, mesh);
              }),
              L"screen geometry must be parameterized");
}

TEST(CustomPlanarScreenToChannelMap, DataNamesWriteEachHashByteWithoutLeadingZeros) {
    std::array<unsigned char, 20> hash{};
    hash[0] = 0x01;
    hash[1] = 0x2a;
    hash[2] = 0xff;
    hash[19] = 0x0a;
    // The byte 0x01 is written as 1 and 0x0a as a, without padding, and the sixteen zero bytes
    // between give one 0 each.
    EXPECT_EQ(CustomPlanarScreenToChannelMap::dataName(hash), L"UVLayout12aff" + std::wstring(16, L'0') + L"a");
    // A map made from samples carries the name of its layout text.
    PlyraScreen::ScreenDataHash textHash;
    // The same samples and counts give the same text and so the same name. CustomPlanarBlender's
    // stacking test relies on this when two separately built layouts count as one.
    PlyraScreen::OBJScreen::generateOBJLayoutFormat(linearGrid(4, 3), {4, 3}, textHash);
    const CustomPlanarScreenToChannelMap map(linearGrid(4, 3), {4, 3}, nullptr);
    EXPECT_EQ(map.getFilename(), CustomPlanarScreenToChannelMap::dataName(textHash));
}

TEST(CustomPlanarScreenToChannelMap, StreamMadeMapsCannotBeCopied) {
    std::istringstream text(layoutText(100, 50));
    CustomPlanarScreenToChannelMap map(text, nullptr);
    EXPECT_EQ(map.getFilename().substr(0, 8), L"UVLayout");
    Point<double, 2> uv;
    ASSERT_TRUE(map.mapChannel2DToScreen2D(Point<double, 2>{50, 25}, uv));
    expectNear(uv, {0.5, 0.5});
    // The map itself works, as the lookup above shows; it is the copying that is refused.
    EXPECT_EQ(messageOf([&] { CustomPlanarScreenToChannelMap copy(map); }),
              L"trying to create a copy of an invalid CustomPlanarScreenToChannelMap");
    CustomPlanarScreenToChannelMap target(linearGrid(2, 2), {2, 2}, nullptr);
    // The target is valid, so the refusal comes from the source on the right-hand side.
    EXPECT_EQ(messageOf([&] { target = map; }), L"trying to assign an invalid CustomPlanarScreenToChannelMap");

    // Loader errors pass through as they are.
    std::istringstream noVertices("vn 0 1 0\n");
    // Errors from a stream arrive unwrapped, while a bad file path gets a sentence with the path
    // around the loader's reason.
    EXPECT_EQ(messageOf([&] { CustomPlanarScreenToChannelMap(noVertices, nullptr); }),
              L"No vertices found in the file.");
    // A layout without texture coordinates loads, but no UV can be looked up in it.
    std::istringstream noUV("v 0 0 0\nv 100 0 0\nv 0 0 50\nvn 0 1 0\nf 1//1 2//1 3//1\n");
    const CustomPlanarScreenToChannelMap bare(noUV, nullptr);
    Point<double, 2> channel{-1, -1};
    // The probe (0, 0) matters: if missing coordinates were stored as zeros, that one could be
    // found.
    for (const Point<double, 2> probe : {Point<double, 2>{0.1, 0.1}, {0.5, 0.5}, {0, 0}})
        EXPECT_FALSE(bare.mapScreen2DToChannel2D(probe, channel));
    EXPECT_EQ(channel, (Point<double, 2>{-1, -1}));
}

TEST(CustomPlanarScreenToChannelMap, SampleMadeMapsCopyFromTheirSamples) {
    const CustomPlanarScreenToChannelMap original(linearGrid(3, 2), {3, 2}, wall());
    // The copy takes over the name and the sample counts and shares the screen object instead of
    // duplicating it.
    CustomPlanarScreenToChannelMap copy(original);
    EXPECT_EQ(copy.getFilename(), original.getFilename());
    EXPECT_EQ(copy.getScreenGeometry(), original.getScreenGeometry());
    EXPECT_EQ(copy.getResolution(), (Point<int, 2>{3, 2}));
    // Starts as an empty map, so the lookups below can succeed just if the assignment brings the
    // layout along.
    CustomPlanarScreenToChannelMap assigned(std::wstring(), nullptr);
    assigned = original;
    for (const CustomPlanarScreenToChannelMap* map : {&copy, &assigned}) {
        Point<double, 2> uv;
        ASSERT_TRUE(map->mapChannel2DToScreen2D(Point<double, 2>{50, 25}, uv));
        expectNear(uv, {0.5, 0.5});
    }
}

TEST(CustomPlanarScreenToChannelMap, FileMadeMapsReadTheirFileAgainWhenCopied) {
    TempDir dir;
    const std::string path = (dir / "layout.obj").string();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // map opens it.
    std::ofstream(path) << layoutText(100, 50);
    // Widens one character at a time, which is right for ASCII paths.
    const std::wstring widePath(path.begin(), path.end());
    const CustomPlanarScreenToChannelMap original(widePath, nullptr);
    Point<double, 2> uv;
    ASSERT_TRUE(original.mapChannel2DToScreen2D(Point<double, 2>{50, 25}, uv));
    expectNear(uv, {0.5, 0.5});

    // The file now holds a layout twice as wide: the copy sees it, the original does not.
    std::ofstream(path, std::ios::trunc) << layoutText(200, 50);
    // Copying opens the path again: pixel 50 of the new width 200 gives u = 0.25. The original
    // keeps what it loaded, so the two differ although they share a name.
    const CustomPlanarScreenToChannelMap copy(original);
    EXPECT_EQ(copy.getFilename(), widePath);
    ASSERT_TRUE(copy.mapChannel2DToScreen2D(Point<double, 2>{50, 25}, uv));
    expectNear(uv, {0.25, 0.5});
    ASSERT_TRUE(original.mapChannel2DToScreen2D(Point<double, 2>{50, 25}, uv));
    expectNear(uv, {0.5, 0.5});

    // A missing file names the loader's reason.
    const std::wstring missing = widePath + L".missing";
    // The message joins a fixed sentence, the path as it was given and the loader's own reason.
    EXPECT_EQ(messageOf([&] { CustomPlanarScreenToChannelMap(missing, nullptr); }),
              L"Custom Planar file is missing or invalid:\n" + missing + L" (err: Could not open the file.)");
}

TEST(CustomPlanarScreenToChannelMap, ExportWritesTheLayoutAndTakesItsName) {
    TempDir dir;
    CustomPlanarScreenToChannelMap map(linearGrid(3, 3), {3, 3}, nullptr);
    const std::string path = (dir / "exported.obj").string();
    const std::wstring widePath(path.begin(), path.end());
    // A successful export replaces the name derived from the data with the path, so the map must
    // not be const.
    ASSERT_TRUE(map.exportUVMap(widePath));
    EXPECT_EQ(map.getFilename(), widePath);
    const CustomPlanarScreenToChannelMap reread(widePath, nullptr);
    Point<double, 2> uv;
    ASSERT_TRUE(reread.mapChannel2DToScreen2D(Point<double, 2>{75, 25}, uv));
    expectNear(uv, {0.75, 0.5});

    // A failed export returns false and keeps the name from the last success.
    EXPECT_FALSE(map.exportUVMap(widePath + L"/no/such/folder/x.obj"));
    EXPECT_EQ(map.getFilename(), widePath);
    CustomPlanarScreenToChannelMap empty(std::wstring(), nullptr);
    const std::string emptyPath = (dir / "empty.obj").string();
    // With no layout to write, the export fails before any file is left on the disk.
    EXPECT_FALSE(empty.exportUVMap(std::wstring(emptyPath.begin(), emptyPath.end())));
    EXPECT_FALSE(std::filesystem::exists(emptyPath));
}

TEST(CustomPlanarScreenToChannelMap, ResamplingPlacesTheGridAndCarriesTheUVs) {
    const CustomPlanarScreenToChannelMap old(linearGrid(3, 3), {3, 3}, wall());
    CustomPlanarScreenToChannelMap::ResampleParams params;
    params.width = 100;
    params.height = 50;
    params.spacing = 10;
    const CustomPlanarScreenToChannelMap resampled(old, params, nullptr);
    // 100 / 10 and 50 / 10 give the counts. The samples are then spread so that the first and last
    // lie on the picture's edges, which makes the real steps 100 / 9 and 50 / 4 = 12.5, wider than
    // the spacing of 10.
    EXPECT_EQ(resampled.getResolution(), (Point<int, 2>{10, 5}));
    // A null screen argument means that the old map's screen is kept.
    EXPECT_EQ(resampled.getScreenGeometry(), old.getScreenGeometry());
    const Samples& samples = resampled.getSamples();
    ASSERT_EQ(samples.size(), 50u);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 10; ++c) {
            const auto& sample = samples[static_cast<std::size_t>(c + r * 10)];
            EXPECT_DOUBLE_EQ(sample.first.x, c * 100.0 / 9);
            EXPECT_DOUBLE_EQ(sample.first.y, r * 12.5);
            // The layout is linear, so even samples the old map misses at its edges
            // are extrapolated onto the same plane.
            expectNear(sample.second, {sample.first.x / 100, sample.first.y / 50}, 1e-6);
        }
    EXPECT_EQ(resampled.getFilename().substr(0, 8), L"UVLayout");

    // The UV transform scales about the centre and then shifts.
    params.uvCentre = {0.5, 0.5};
    params.uvScale = {0.5, 0.5};
    params.uvOffset = {0.1, 0};
    const CustomPlanarScreenToChannelMap moved(old, params, nullptr);
    Point<double, 2> uv;
    ASSERT_TRUE(moved.mapChannel2DToScreen2D(Point<double, 2>{50, 25}, uv));
    expectNear(uv, {0.6, 0.5}, 1e-6);
}

TEST(CustomPlanarScreenToChannelMap, ResamplingOntoANewScreenFollowsTheNormal) {
    const CustomPlanarScreenToChannelMap old(linearGrid(3, 3), {3, 3}, wall());
    // A wider wall: the old screen's points land nearer its middle.
    const auto wider = std::make_shared<FlatScreen>(20.0, 8.0);
    CustomPlanarScreenToChannelMap::ResampleParams params;
    params.width = 100;
    params.height = 50;
    // Gives 4 x 2 samples, with columns at 0, 33.3, 66.7 and 100.
    params.spacing = 25;
    const CustomPlanarScreenToChannelMap resampled(old, params, wider);
    EXPECT_EQ(resampled.getScreenGeometry(), wider);
    Point<double, 2> uv;
    ASSERT_TRUE(resampled.mapChannel2DToScreen2D(Point<double, 2>{50, 25}, uv));
    expectNear(uv, {0.5, 0.5}, 1e-6);
    // This position is one of the sample columns, so the expected u needs no interpolation between
    // columns.
    ASSERT_TRUE(resampled.mapChannel2DToScreen2D(Point<double, 2>{100.0 * 2 / 3, 25}, uv));
    // u 2/3 on the old wall is x = 5/3, which is u = (10 + 5/3) / 20 on the wider one.
    expectNear(uv, {(10 + 5.0 / 3) / 20, 0.5}, 1e-6);
}

TEST(CustomPlanarScreenToChannelMap, ResamplingNeedsAParameterisedScreen) {
    const CustomPlanarScreenToChannelMap fromFile(std::wstring(), nullptr);
    CustomPlanarScreenToChannelMap::ResampleParams params;
    params.width = 100;
    params.height = 50;
    params.spacing = 10;
    // A new screen does not help: the old map's UVs have to be placed in the world through its own
    // screen first, and it has none.
    EXPECT_EQ(messageOf([&] { CustomPlanarScreenToChannelMap(fromFile, params, wall()); }),
              L"screen geometry cannot be null");
    const CustomPlanarScreenToChannelMap old(linearGrid(2, 2), {2, 2}, wall());
    params.spacing = 0;
    EXPECT_THROW(CustomPlanarScreenToChannelMap(old, params, nullptr), HalvaneException);
    params.spacing = 60;  // a single column
    // Sample positions divide by the column count less one, so one column cannot be placed. A
    // spacing of 0 gives no usable count either.
    EXPECT_THROW(CustomPlanarScreenToChannelMap(old, params, nullptr), HalvaneException);
}

namespace {

// Opens the edge clean-up to the test.
class CleanableMap : public CustomPlanarScreenToChannelMap {
public:
    using CustomPlanarScreenToChannelMap::cleanUpEdges;
    using CustomPlanarScreenToChannelMap::CustomPlanarScreenToChannelMap;
};

}  // namespace

TEST(CustomPlanarScreenToChannelMap, EdgeCleanUpMovesInvalidSamplesOntoTheBorder) {
    // The old layout shows u = x / 100 on channel x 0..55 only.
    Samples oldSamples{{{0, 0}, {0, 0}}, {{55, 0}, {0.55, 0}}, {{0, 50}, {0, 1}}, {{55, 50}, {0.55, 1}}};
    const CustomPlanarScreenToChannelMap old(oldSamples, {2, 2}, nullptr);
    // Three columns at x = 0, 40, 100; the right column found no UV.
    Samples samples;
    // The column runs fastest, so the invalid samples at x = 100 get the indices 2 and 5.
    for (double y : {10.0, 40.0})
        for (double x : {0.0, 40.0, 100.0})
            samples.push_back({{x, y}, x > 50 ? kInvalidUV : Point<double, 2>{x / 100, y / 50}});
    CleanableMap map(samples, {3, 2}, nullptr);
    CustomPlanarScreenToChannelMap::ResampleParams params;
    // Each invalid sample is pulled back along its row, from x = 100 towards the valid one at x =
    // 40, until it sits on the old layout's border.
    map.cleanUpEdges(3, 2, old, params, nullptr);
    for (std::size_t i : {2u, 5u}) {
        SCOPED_TRACE(i);
        const auto& moved = map.getSamples()[i];
        // The border is met approximately: 0.05 of a pixel is 0.0005 in u, which fits the UV
        // tolerance of 0.001. The y value does not move and is compared exactly.
        EXPECT_NEAR(moved.first.x, 55, 0.05);
        EXPECT_EQ(moved.first.y, samples[i].first.y);
        EXPECT_NEAR(moved.second.x, 0.55, 0.001);
        EXPECT_NEAR(moved.second.y, samples[i].first.y / 50, 1e-6);
    }
    // Valid samples stay.
    for (std::size_t i : {0u, 1u, 3u, 4u})
        EXPECT_EQ(map.getSamples()[i], samples[i]);
}

TEST(CustomPlanarScreenToChannelMapStress, ManyThreadsLookUpAtOnce) {
    const CustomPlanarScreenToChannelMap map(linearGrid(9, 5), {9, 5}, wall());
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&map, &wrong, t] {
            for (int i = 0; i < 200; ++i) {
                // x runs from 1 to 85 and y from 1 to 48, so each point stays off the layout's
                // border. On the border u or v would be 0 or 1, which the lookup from the world
                // refuses.
                const Point<double, 2> c{1.0 + t * 12, 1.0 + (i % 48)};
                Point<double, 2> uv;
                Point<double, 3> world;
                Point<double, 2> back;
                // The conditions run in order and stop at the first failure, so world and back are
                // used just after the lookup that fills them. The way through the world must
                // return to the starting pixel.
                if (!map.mapChannel2DToScreen2D(c, uv) || !map.mapChannel2DToScreen3D(c, world) ||
                    !map.mapScreen3DToChannel2D(world, back) || std::abs(back.x - c.x) > 1e-6 ||
                    std::abs(back.y - c.y) > 1e-6)
                    ++wrong;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}
