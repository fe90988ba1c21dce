/*
 * Checks what the blender puts out: the colour and greyscale blend images, the diagnostic bitmaps,
 * the text rasters, and the sample points and traces along the DMD borders. The tests place planar
 * DMDs at known spots on a wall, so expected values can be worked out by hand. Where an image is
 * computed, levels, smoothing and method are set first, because the calculation reads them from
 * the blender. Warnings are observed through a log capture that has to be alive during the call,
 * and files go to a temporary folder made for the single test.
 */
#include "PlyraControl/blacklevel/BlackLevelBlender.h"

#include "DeviceManager/Ombrin/image/image_t.h"
#include "Devices/Images.h"
#include "BlackLevelFixtures.h"
#include "LogCapture.h"
#include "PlanarWallMap.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace BlackLevelBlending;
using namespace PlyraControlTest;

namespace {

// Has to equal the name the blender logs under, or the captures stay empty and the warning counts
// fail.
const char* const kLogger = "Plyra.PlyraControl.BlackLevelBlender";

// Compares whole messages, not parts of them, so the expected text must match the logged one to
// the letter, spelling included.
int count(const PlyraTest::LogCapture& log, const std::string& message) {
    const auto messages = log.messages();
    return int(std::count(messages.begin(), messages.end(), message));
}

TEST(BlackLevelImages, UnknownIdsGiveNothingWithTheWarning) {
    ComputingBlender blender(halfOverlappingPair());
    PlyraTest::LogCapture log(kLogger);
    EXPECT_EQ(blender.calculateBlackLevelBlend(L"nope"), nullptr);
    EXPECT_EQ(count(log, "calcualteBlackLevelBlend called with unknown projector id: nope"), 1);
    // The colour variant reports an unknown id with an empty image instead of a null pointer, yet
    // logs the same message. The capture is still the same one, so the count below goes from 1 to
    // 2.
    const image_t color = blender.calculateBlackLevelBlendColor(L"nope");
    EXPECT_EQ(color.format(), 0);
    EXPECT_EQ(color.width(), 0);
    EXPECT_EQ(color.height(), 0);
    EXPECT_FALSE(color.hasPixels());
    EXPECT_EQ(count(log, "calcualteBlackLevelBlend called with unknown projector id: nope"), 2);
}

// Computes both forms of B's image with the same settings and compares them pixel by pixel. The
// device image has one channel, so it has to reduce three floats to one, except for the ramp,
// which is grey from the start.
TEST(BlackLevelImages, DeviceImagesTakeTheLargestChannelAndTheRampUnchanged) {
    ComputingBlender blender(halfOverlappingPair());
    // Tints make the three channels of the lift differ.
    ASSERT_TRUE(blender.updatePerDmdParams(
        {{L"A", levelParams(0.12f, 0.02f, 0.0f, 0.04f)}, {L"B", levelParams(0.1f, 0.0f, 0.03f, 0.0f)}}));
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(40));
    ASSERT_TRUE(blender.setSmoothingDistance(6));
    for (BlackLevelMethod method : {NearestEdges, BucketedEdges, Uniform, TestRamp}) {
        SCOPED_TRACE(int(method));
        ASSERT_TRUE(blender.setBlackLevelMethod(method));
        const image_t color = blender.calculateBlackLevelBlendColor(L"B");
        // The ramp has a single float per pixel, which is why the loop below indexes it with y *
        // 20 + x and keeps channelOf for the other methods.
        ASSERT_EQ(color.format(), method == TestRamp ? GREY_FLOAT : RGB_FLOAT);
        const std::unique_ptr<GrayscaleImage> device = blender.calculateBlackLevelBlend(L"B");
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->getHSize(), 20);
        ASSERT_EQ(device->getVSize(), 10);
        // Counts pixels whose channels are not all equal. Were they equal everywhere, taking the
        // largest could not be told from taking the first, and the comparison would prove nothing.
        int channelsDiffer = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const float* v = reinterpret_cast<const float*>(color.pixels());
                if (method == TestRamp) {
                    EXPECT_EQ(device->getCenterValue(x, y), v[y * 20 + x]);
                    continue;
                }
                const float r = channelOf(color, x, y, 0), g = channelOf(color, x, y, 1), b = channelOf(color, x, y, 2);
                // Compared without tolerance: picking one of three floats involves no rounding.
                EXPECT_EQ(device->getCenterValue(x, y), std::max({r, g, b})) << x << "," << y;
                channelsDiffer += r != g || g != b;
            }
        if (method != TestRamp) {
            EXPECT_GT(channelsDiffer, 0);
        }
    }
}

// A has gain 0 and B gain 1 in the same blender, so the test also shows that one DMD's gain does
// not darken its neighbour.
TEST(BlackLevelImages, AZeroGainGivesAZeroImageForEveryMethodButTheRamp) {
    ComputingBlender blender(halfOverlappingPair());
    ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f, 0, 0, 0, 0.0f)}, {L"B", levelParams(0.1f)}}));
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(50));
    ASSERT_TRUE(blender.setSmoothingDistance(10));
    for (BlackLevelMethod method : {BucketedEdges, BucketedEdgesB, NearestEdges, TestRamp, Uniform}) {
        SCOPED_TRACE(int(method));
        ASSERT_TRUE(blender.setBlackLevelMethod(method));
        const image_t a = blender.calculateBlackLevelBlendColor(L"A");
        const image_t b = blender.calculateBlackLevelBlendColor(L"B");
        ASSERT_TRUE(a.hasPixels());
        const float* va = reinterpret_cast<const float*>(a.pixels());
        const float* vb = reinterpret_cast<const float*>(b.pixels());
        // Counts floats rather than pixels, so the same check serves the one-channel ramp and the
        // three-channel images.
        const std::size_t n = std::size_t(a.sizeInBytes()) / sizeof(float);
        // Compares two truth values: for the ramp at least one float must differ from zero, for
        // the other methods all n must be zero.
        EXPECT_EQ(std::count(va, va + n, 0.0f) == std::ptrdiff_t(n), method != TestRamp);
        EXPECT_GT(std::count_if(vb, vb + n, [](float v) { return v > 0; }), 0);  // B still lifts
    }
}

// Characters unfit for a file name become dashes, and a run of them becomes one: P/1:A.b gives
// P-1-A-b, and Q, two backslashes, R gives Q-R.
TEST(BlackLevelImages, DiagnosticBitmapsAreNamedAfterTheSanitizedId) {
    const TempDir dir;
    // Has to be in place before the blend calls below, as they write the bitmaps. It is declared
    // after the folder and so is destroyed before it.
    const DiagnosticSettings settings(true, dir.path().string());
    const PondOfMirrors pond{2, 2, 2, 2};
    ComputingBlender blender(
        BlackLevelMaps{{L"P/1:A.b", std::make_shared<PlanarWallMap>(L"P/1:A.b", 20, 10, 0.0, 0.0, 1.0, pond)},
                       {L"Q\\\\R", std::make_shared<PlanarWallMap>(L"Q\\\\R", 20, 10, 10.0, 0.0, 1.0, pond)}});
    ASSERT_TRUE(
        blender.updatePerDmdParams({{L"P/1:A.b", levelParams(0.1f, 0, 0, 0, 0.5f)}, {L"Q\\\\R", levelParams(0.1f)}}));
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(50));
    ASSERT_TRUE(blender.setSmoothingDistance(6));
    // Kept to compare with its bitmap; the call for the second id is made only for the files it
    // leaves.
    const image_t image = blender.calculateBlackLevelBlendColor(L"P/1:A.b");
    blender.calculateBlackLevelBlendColor(L"Q\\\\R");

    const Bitmap normalized = readBitmap(dir / "BLB" / "P-1-A-b-normalized-blend.bmp");
    ASSERT_EQ(normalized.width, 20);
    ASSERT_EQ(normalized.height, 10);
    // Each channel over gain x the largest channel of the flat maximum, as a byte.
    const double divisor = 0.5 * 0.2;
    int lit = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c) {
                const double v = std::min(1.0, double(channelOf(image, x, y, c)) / divisor);
                // The byte is cut, not rounded: 255 x 0.5 = 127.5 is stored as 127.
                EXPECT_EQ(normalized.at(x, y)[c], int(std::trunc(255 * v))) << x << "," << y;
                lit += normalized.at(x, y)[c] > 0;
            }
    // Without this an all-black image and an all-black bitmap would agree and pass.
    EXPECT_GT(lit, 0);
    const Bitmap types = readBitmap(dir / "BLB" / "P-1-A-b-sample-types.bmp");
    // One larger than the DMD each way: a grid of 20 by 10 pixels has 21 by 11 corners.
    EXPECT_EQ(types.width, 21);
    EXPECT_EQ(types.height, 11);
    EXPECT_TRUE(std::filesystem::exists(dir / "BLB" / "Q-R-normalized-blend.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "BLB" / "Q-R-sample-types.bmp"));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "BLB"))
        names.insert(entry.path().filename().string());
    // Two files for each of the two ids; the exact count shows that nothing else lands in the
    // folder.
    EXPECT_EQ(names.size(), 4u);
}

TEST(BlackLevelImages, ADiagnosticFolderThatCannotBeMadeIsAWarningAndTheImageStillComes) {
    ComputingBlender blender(halfOverlappingPair());
    ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f)}, {L"B", levelParams(0.1f)}}));
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(50));
    // The reference image, computed before the diagnostic settings are installed.
    const image_t plain = blender.calculateBlackLevelBlendColor(L"A");

    const TempDir dir;
    // An ordinary file now holds the path given as image directory, so no BLB folder can be
    // created below it.
    writeFile(dir / "taken", "a file where the folder would go");
    const DiagnosticSettings settings(true, (dir / "taken").string());
    PlyraTest::LogCapture log(kLogger);
    const image_t image = blender.calculateBlackLevelBlendColor(L"A");
    ASSERT_TRUE(image.hasPixels());
    // Compares the raw bytes, so a failed diagnostic write may not change the result in the
    // slightest.
    EXPECT_TRUE(std::equal(image.pixels(), image.pixels() + image.sizeInBytes(), plain.pixels()));
    int warnings = 0;
    for (const auto& e : log.entries())
        warnings += e.level == "WARN" && e.message.find("black-level diagnostic image") != std::string::npos;
    // One for each of the two bitmaps a blend call tries to write, the normalized blend and the
    // sample types.
    EXPECT_EQ(warnings, 2);
}

/// A planar DMD whose relative pixel size inverse is set per column.
class ColumnSizeMap : public PlanarWallMap {
public:
    // One column per entry and three rows, set at wall x 500, far from the other DMDs. The base
    // class is initialised before m_inverse, so size() is read before the vector is moved from.
    ColumnSizeMap(std::vector<double> inverse)
        : PlanarWallMap(L"S", int(inverse.size()), 3, 500.0, 0.0), m_inverse(std::move(inverse)) {}
    double getRelativePixelSizeInverse(const Point<double, 2>& dmd) const override {
        // Points beyond the border take the nearest column: with five entries x = 5.0 would index
        // past the end and is held at 4, and x = -2 is held at 0.
        return m_inverse[std::size_t(std::clamp(int(dmd.x), 0, int(m_inverse.size()) - 1))];
    }

private:
    std::vector<double> m_inverse;
};

// The numbers in the file names follow the order of the map's keys, so A is 0, B is 1 and C is 2.
TEST(BlackLevelImages, TextImagesHaveOneFilePerPairAndPerDmd) {
    ComputingBlender blender(
        BlackLevelMaps{{L"A", std::make_shared<PlanarWallMap>(L"A", 8, 4, 0.0, 0.0)},
                       {L"B", std::make_shared<PlanarWallMap>(L"B", 8, 4, 4.0, 0.0)},
                       {L"C", std::make_shared<ColumnSizeMap>(std::vector<double>{0.1, 0.25, 1.0, 4.0, 10.0})}});
    const TempDir dir;
    // Without the Images folder nothing can be opened: each file is skipped with a warning.
    {
        PlyraTest::LogCapture log(kLogger);
        blender.rasterDMDIntersections(dir.path().wstring());
        // Three DMDs make 3 x 2 = 6 ordered pairs, hence six files that could not be opened.
        EXPECT_EQ(log.messages().size(), 6u);
        // The raster call does not create the Images folder itself; the caller has to, as the next
        // step does.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    std::filesystem::create_directories(dir / "Images");
    blender.rasterDMDIntersections(dir.path().wstring());
    blender.rasterDMDOverlaps(dir.path().wstring());
    blender.rasterDMDPixelSizes(dir.path().wstring());
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Images"))
        names.insert(entry.path().filename().string());
    // Six intersection files, then three overlap files and three pixel size files, one per DMD.
    // Comparing whole sets catches extra files as well as absent ones.
    const std::set<std::string> expected{
        "dmd_intersections_1_on_0.ppm",      "dmd_intersections_2_on_0.ppm",      "dmd_intersections_0_on_1.ppm",
        "dmd_intersections_2_on_1.ppm",      "dmd_intersections_0_on_2.ppm",      "dmd_intersections_1_on_2.ppm",
        "black_level_dmd_overlaps_0.ppm",    "black_level_dmd_overlaps_1.ppm",    "black_level_dmd_overlaps_2.ppm",
        "black_level_dmd_pixel_sizes_0.pgm", "black_level_dmd_pixel_sizes_1.pgm", "black_level_dmd_pixel_sizes_2.pgm"};
    EXPECT_EQ(names, expected);

    // Inverse sizes 0.1, 0.25, 1, 4 and 10: limited to 0.25..4, then log(4c) / log(4) x 127.5.
    const std::string row = "  0   0 127 255 255 \n";
    EXPECT_EQ(readFile(dir / "Images" / "black_level_dmd_pixel_sizes_2.pgm"), "P2\n5 3\n255\n" + row + row + row);
    const std::string flat = readFile(dir / "Images" / "black_level_dmd_pixel_sizes_0.pgm");
    // The header is exactly 11 characters long: 3 for the format, 4 for the size and 4 for the
    // maximum.
    EXPECT_EQ(flat.substr(0, 11), "P2\n8 4\n255\n");
    // A plain planar map has relative size 1 everywhere, which lands in the middle of the scale.
    EXPECT_NE(flat.find("127 127 127 127 127 127 127 127 \n"), std::string::npos);
}

TEST(BlackLevelImages, TextImagesMarkTraceAndOverlapPointsByType) {
    ComputingBlender blender(BlackLevelMaps{{L"A", std::make_shared<PlanarWallMap>(L"A", 4, 3, 0.0, 0.0)},
                                            {L"B", std::make_shared<PlanarWallMap>(L"B", 4, 3, 100.0, 0.0)}});
    // Puts hand-made points in place for DMD 0: the first list holds A's own, the second those of
    // B. The two stand 100 apart on the wall, so the marks come from these lists and not from a
    // real overlap. The point at 9, 9 lies outside the 4 x 3 image and must leave no mark.
    blender.test_setOverlaps(
        0, {{{{0, 0}, DMD}}, {{{0, 0}, POM}, {{1, 0}, DMD}, {{0, 1}, BeyondPOM}, {{3, 2}, POM}, {{9, 9}, DMD}}});
    const TempDir dir;
    std::filesystem::create_directories(dir / "Images");
    // Pixel 0, 0 shows the adding: A's 128 in all channels plus 127 in green for B's pond point
    // makes 128 255 128.
    blender.rasterDMDIntersections(dir.path().wstring());
    // Each of the two lists adds 32 to one channel, so a pixel sums to 64. At 1, 0 A's list has no
    // point and gives blue, while B's has a DMD point and gives green: 0 32 32.
    blender.rasterDMDOverlaps(dir.path().wstring());
    // Grey for A's own points; red, green, blue added for B's DMD, pond and other points.
    EXPECT_EQ(readFile(dir / "Images" / "dmd_intersections_1_on_0.ppm"),
              "P3\n4 3\n255\n"
              "128 255 128 127 0 0 0 0 0 0 0 0 \n"
              "0 0 127 0 0 0 0 0 0 0 0 0 \n"
              "0 0 0 0 0 0 0 0 0 0 127 0 \n");
    // Per list 32 in red inside a pond run, in green inside a DMD run, else in blue.
    EXPECT_EQ(readFile(dir / "Images" / "black_level_dmd_overlaps_0.ppm"),
              "P3\n4 3\n255\n"
              "32 32 0 0 32 32 0 0 64 0 0 64 \n"
              "0 0 64 0 0 64 0 0 64 0 0 64 \n"
              "0 0 64 0 0 64 0 0 64 32 0 32 \n");
}

// On a 20 x 10 outline, steps of eight give the four corners, x 8 and 16 on the top and bottom
// edges, and y 8 on the left and right: 4 + 4 + 2 = 10 points.
TEST(BlackLevelImages, BorderSamplePointsAreTheLitOnesEveryEightPixels) {
    ComputingBlender blender(BlackLevelMaps{{L"A", std::make_shared<PlanarWallMap>(L"A", 20, 10, 0.0, 0.0)}});
    PlanarWallMap lit(L"L", 20, 10, 0.0, 0.0);
    PerimeterPointCollection all;
    blender.getDMDIntersectionSamplePoints(lit, all);
    std::set<std::pair<double, double>> points;
    for (const auto& p : all.dmdBoundary) {
        EXPECT_EQ(p.type, DMD);
        // Holds because this map sits at the wall's origin with scale 1, so wall and DMD
        // coordinates coincide.
        EXPECT_EQ(p.screenPoint.x, p.dmdPoint.x);
        EXPECT_TRUE(p.coverage.empty());
        points.insert({p.dmdPoint.x, p.dmdPoint.y});
    }
    EXPECT_EQ(points, (std::set<std::pair<double, double>>{
                          {0, 0}, {0, 10}, {20, 0}, {20, 10}, {8, 0}, {8, 10}, {16, 0}, {16, 10}, {0, 8}, {20, 8}}));
    // The set above would hide duplicates; the size of the list shows that each corner is taken
    // once.
    EXPECT_EQ(all.dmdBoundary.size(), 10u);

    // The wall ends at x = 10: only the points left of it land.
    PlanarWallMap half(L"H", 20, 10, 0.0, 0.0, 1.0, {}, WallExtent{-1e9, 10.0, -1e9, 1e9});
    PerimeterPointCollection some;
    blender.getDMDIntersectionSamplePoints(half, some);
    // These are 0,0 and 0,10 and 8,0 and 8,10 and 0,8; the points at x 16 and 20 fall off the
    // wall.
    EXPECT_EQ(some.dmdBoundary.size(), 5u);

    // The ramp and uniform methods trace instead: the DMD outline, and the pond only when there is one.
    ASSERT_TRUE(blender.setBlackLevelMethod(Uniform));
    PerimeterPointCollection traced;
    blender.getDMDIntersectionSamplePoints(lit, traced);
    // The map passed in has the same size and place as the blender's own DMD 0, so tracing it must
    // give as many points as that DMD's stored perimeter.
    EXPECT_EQ(traced.dmdBoundary.size(), blender.dmdInfos[0].perimeters.dmdBoundary.size());
    EXPECT_TRUE(traced.pomPerimeter.empty() && traced.pomBeyondEdge.empty());
    PlanarWallMap ponded(L"P", 20, 10, 0.0, 0.0, 1.0, PondOfMirrors{2, 2, 2, 2});
    PerimeterPointCollection withPond;
    blender.getDMDIntersectionSamplePoints(ponded, withPond);
    EXPECT_FALSE(withPond.pomPerimeter.empty());
}

// Follows A's two traces and checks, point by point, which DMDs cover them, then checks the
// markers that record the same coverage from the side of the covering DMD.
TEST(BlackLevelImages, SimpleTracesMarkWhereOtherDmdsCoverageBeginsAndEnds) {
    ComputingBlender blender(halfOverlappingPair());
    blender.buildComingSoon();
    const auto& geometry = blender.getGeometry();
    ASSERT_EQ(geometry.dmds.size(), 2u);
    const auto& a = geometry.dmds[0];
    ASSERT_FALSE(a.dmdTrace.empty());
    ASSERT_FALSE(a.pomTrace.empty());
    int onB = 0;
    // Goes over pointers, not copies, so that the weight check below can tell which of the two
    // traces it is in.
    for (const auto* trace : {&a.dmdTrace, &a.pomTrace})
        for (const auto& p : *trace) {
            ASSERT_FALSE(p.coverage.empty());
            // The traced DMD's own entry comes first, with kind 3; its weight is 0 on the DMD
            // outline and 1 on the pond outline.
            EXPECT_EQ(p.coverage[0].dmdIndex, 0);
            EXPECT_EQ(p.coverage[0].kind, 3);
            EXPECT_EQ(p.coverage[0].weight, trace == &a.dmdTrace ? 0.0 : 1.0);
            // B's active mirrors light screen x 10 to 30, y 0 to 10, its pond two more around.
            const double x = p.screenPoint.x, y = p.screenPoint.y;
            // B's pond reaches from 10 - 2 = 8 to 30 + 2 = 32. Testing x is enough, because both
            // DMDs span the same height and A's traces never leave B's vertical range.
            const bool expectB = x >= 8 && x <= 32;
            ASSERT_EQ(p.coverage.size(), expectB ? 2u : 1u) << x;
            if (expectB) {
                EXPECT_EQ(p.coverage[1].dmdIndex, 1);
                // Kind 0 is B's active area and 1 its pond: a point at x 15, y 0 gives 0, one at x
                // 15, y -1 gives 1.
                EXPECT_EQ(p.coverage[1].kind, x >= 10 && x <= 30 && y >= 0 && y <= 10 ? 0 : 1) << x << "," << y;
                ++onB;
            }
        }
    EXPECT_GT(onB, 0);
    // Along each of A's two traces B's coverage begins once and ends once.
    const auto& bOnA = geometry.dmds[1].markers[0];
    EXPECT_EQ(std::count_if(bOnA.begin(), bOnA.end(), [](const auto& m) { return m.startsHere; }), 2);
    EXPECT_EQ(std::count_if(bOnA.begin(), bOnA.end(), [](const auto& m) { return m.endsHere; }), 2);
    // One marker for each trace point that B covers, counted over both traces.
    EXPECT_EQ(std::size_t(onB), bOnA.size());
    // A lights every point of its own traces: one marker each, no beginning or end.
    const auto& aOnA = geometry.dmds[0].markers[0];
    EXPECT_EQ(aOnA.size(), a.dmdTrace.size() + a.pomTrace.size());
    EXPECT_TRUE(std::none_of(aOnA.begin(), aOnA.end(), [](const auto& m) { return m.startsHere || m.endsHere; }));

    // Every call appends.
    const std::size_t traced = a.dmdTrace.size();
    blender.buildComingSoon();
    EXPECT_EQ(geometry.dmds[0].dmdTrace.size(), 2 * traced);

    // Without a pond there is no pond trace.
    ComputingBlender bare(BlackLevelMaps{{L"A", std::make_shared<PlanarWallMap>(L"A", 20, 10, 0.0, 0.0)}});
    bare.buildComingSoon();
    EXPECT_FALSE(bare.getGeometry().dmds[0].dmdTrace.empty());
    EXPECT_TRUE(bare.getGeometry().dmds[0].pomTrace.empty());
}

}  // namespace
