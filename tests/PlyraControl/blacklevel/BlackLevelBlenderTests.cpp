#include "PlyraControl/blacklevel/BlackLevelBlender.h"

#include "DeviceManager/Ombrin/image/image_t.h"
#include "BlackLevelFixtures.h"
#include "PlanarWallMap.h"
#include "TestFiles.h"
#include "devflags/DeveloperSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace BlackLevelBlending;
using PlyraControlTest::levelParams;
using PlyraControlTest::PlanarWallMap;

namespace {

using Maps = std::map<std::wstring, std::shared_ptr<Screen3DToDMDMap>>;

/// Opens the blender's members to the tests.
class OpenBlender : public BlackLevelBlender {
public:
    using BlackLevelBlender::BlackLevelBlender;
    using BlackLevelBlender::calcTestRamp;
    using BlackLevelBlender::calculateRawBlackLevel;
    using BlackLevelBlender::calculateUniformBlackLevelImage;
    using BlackLevelBlender::dmdInfos;
    using BlackLevelBlender::edgeBuckets;
    using BlackLevelBlender::errorNeededToDirectPixelSample;
    using BlackLevelBlender::maxFlatBlackLevel;
    using BlackLevelBlender::test_setOverlaps;
};

std::shared_ptr<PlanarWallMap> wall(const wchar_t* id, double originX, double scale = 1.0, PondOfMirrors pond = {}) {
    return std::make_shared<PlanarWallMap>(id, 20, 10, originX, 0.0, scale, pond);
}

TEST(BlackLevelBlender, SettersKeepTheirRangesAndRefusedValuesChangeNothing) {
    OpenBlender blender(Maps{{L"A", wall(L"A", 0)}});
    EXPECT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(100));
    EXPECT_DOUBLE_EQ(blender.getPercentIncreaseOnMaxBlackLevel(), 100.0);
    EXPECT_FALSE(blender.setPercentIncreaseOnMaxBlackLevel(100.5));
    EXPECT_FALSE(blender.setPercentIncreaseOnMaxBlackLevel(-0.1));
    EXPECT_DOUBLE_EQ(blender.getPercentIncreaseOnMaxBlackLevel(), 100.0);
    EXPECT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(12.5));
    EXPECT_NEAR(blender.getPercentIncreaseOnMaxBlackLevel(), 12.5, 1e-5);

    EXPECT_EQ(blender.getBlackLevelMethod(), NearestEdges);
    for (int m = 0; m <= 4; ++m)
        EXPECT_TRUE(blender.setBlackLevelMethod(BlackLevelMethod(m))) << m;
    EXPECT_FALSE(blender.setBlackLevelMethod(BlackLevelMethod(5)));
    EXPECT_FALSE(blender.setBlackLevelMethod(BlackLevelMethod(-1)));
    EXPECT_EQ(blender.getBlackLevelMethod(), Uniform);

    EXPECT_TRUE(blender.setSmoothingDistance(0));
    EXPECT_TRUE(blender.setSmoothingDistance(7.5));
    EXPECT_FALSE(blender.setSmoothingDistance(-1e-9));
    EXPECT_DOUBLE_EQ(blender.getSmoothingDistance(), 7.5);

    EXPECT_TRUE(blender.setApplyPixelSizeCompensation(true));
    EXPECT_TRUE(blender.getApplyPixelSizeCompensation());
    // The thresholds come from their settings, 1e-5 when none is stored.
    EXPECT_DOUBLE_EQ(blender.errorNeededToDirectPixelSample, 1e-5);
}

TEST(BlackLevelBlender, PerDmdParametersAreTakenWholeOrNotAtAll) {
    // Inserted out of order: the id that sorts first gets index 0.
    Maps maps;
    maps[L"zeta"] = wall(L"zeta", 100);
    maps[L"alpha"] = wall(L"alpha", 0);
    OpenBlender blender(maps);
    const auto index2id = blender.getindex2id();
    EXPECT_EQ(index2id.at(0), L"alpha");
    EXPECT_EQ(index2id.at(1), L"zeta");

    ASSERT_TRUE(
        blender.updatePerDmdParams({{L"alpha", levelParams(0.3f, 0.1f, 0.0f, 0.2f)}, {L"zeta", levelParams(0.5f)}}));
    const auto& level = blender.dmdInfos[0].blackLevel;
    EXPECT_FLOAT_EQ(level.red, 0.3f - 0.1f);
    EXPECT_FLOAT_EQ(level.green, 0.3f);
    EXPECT_FLOAT_EQ(level.blue, 0.3f - 0.2f);
    EXPECT_FLOAT_EQ(blender.dmdInfos[0].tint[2], 0.2f);

    EXPECT_FALSE(blender.updatePerDmdParams({{L"alpha", levelParams(0.9f)}}));
    EXPECT_FALSE(blender.updatePerDmdParams({{L"alpha", levelParams(0.9f)}, {L"nope", levelParams(0.9f)}}));
    EXPECT_FLOAT_EQ(blender.dmdInfos[0].blackLevel.green, 0.3f);
    EXPECT_FLOAT_EQ(blender.dmdInfos[1].blackLevel.green, 0.5f);
}

TEST(BlackLevelBlender, OverlapsFollowTheScreenFootprints) {
    // One DMD alone: only its own list, no coverage, no bucket.
    OpenBlender single(Maps{{L"A", wall(L"A", 0, 1.0, {2, 2, 2, 2})}});
    ASSERT_TRUE(single.updatePerDmdParams({{L"A", levelParams(0.1f)}}));
    EXPECT_EQ(single.getOverlapsFor(L"A"), std::vector<std::wstring>{L"A"});
    EXPECT_TRUE(single.edgeBuckets.empty());
    for (const auto& p : single.dmdInfos[0].perimeters.pomPerimeter)
        EXPECT_TRUE(p.coverage.empty());
    EXPECT_TRUE(single.getOverlapsFor(L"nope").empty());

    // Apart on the wall: neither overlaps the other.
    OpenBlender apart(Maps{{L"A", wall(L"A", 0)}, {L"B", wall(L"B", 100)}});
    EXPECT_FALSE(apart.dmdInfos[0].overlapsWith(1));
    EXPECT_FALSE(apart.dmdInfos[0].overlapsWith(7));
    EXPECT_EQ(apart.getOverlapsFor(L"B"), std::vector<std::wstring>{L"B"});

    // Half over each other: A's right half is B's left half.
    OpenBlender half(Maps{{L"A", wall(L"A", 0, 1.0, {2, 2, 2, 2})}, {L"B", wall(L"B", 10, 1.0, {2, 2, 2, 2})}});
    EXPECT_TRUE(half.dmdInfos[0].overlapsWith(half.dmdInfos[1]));
    EXPECT_EQ(half.getOverlapsFor(L"A"), (std::vector<std::wstring>{L"A", L"B"}));
    for (const auto& o : half.dmdInfos[0].overlaps[1])
        EXPECT_GE(o.point.x, 7.0);  // B's ring just beyond its pond starts three columns left of it
    // Each list is sorted by row, then column, then type from high to low.
    const auto& list = half.dmdInfos[1].overlaps[0];
    ASSERT_FALSE(list.empty());
    for (std::size_t i = 1; i < list.size(); ++i) {
        const auto& a = list[i - 1].point;
        const auto& b = list[i].point;
        EXPECT_TRUE(a.y < b.y || (a.y == b.y && (a.x < b.x || (a.x == b.x && list[i - 1].type >= list[i].type))));
    }
    // A pond point of A that B lights carries B in its coverage, weighted by B's inverse size.
    bool covered = false;
    for (const auto& p : half.dmdInfos[0].perimeters.pomPerimeter)
        for (const auto& c : p.coverage) {
            covered = true;
            EXPECT_EQ(c.dmdIndex, 1);
            EXPECT_EQ(c.kind, 3);
            EXPECT_DOUBLE_EQ(c.weight, 1.0);
        }
    EXPECT_TRUE(covered);

    // Levels 0.1 and 0.2: the shared pond points fall in one bucket of flat level 0.3.
    ASSERT_TRUE(half.updatePerDmdParams({{L"A", levelParams(0.1f)}, {L"B", levelParams(0.2f)}}));
    ASSERT_EQ(half.edgeBuckets.size(), 1u);
    EXPECT_NEAR(half.edgeBuckets[0].flatBlackLevel.red, 0.3f, 1e-6);
    EXPECT_NEAR(half.maxFlatBlackLevel.red, 0.3f, 1e-6);
}

TEST(BlackLevelBlender, RowJumpsOnTheOtherDMDAreFilledIn) {
    // B's pixels are a quarter of A's: one row of A is four rows of B. A's left column, which
    // lies on B, reaches B in steps of four rows, and the three rows between are filled in.
    OpenBlender blender(
        Maps{{L"A", wall(L"A", 5, 1.0)}, {L"B", std::make_shared<PlanarWallMap>(L"B", 100, 100, 0.0, 0.0, 0.25)}});
    const auto& onB = blender.dmdInfos[1].overlaps[0];
    std::set<int> rows;
    for (const auto& o : onB)
        if (o.point.x == 20.0)  // A's column x = 0 is B's column 20
            rows.insert(int(o.point.y));
    // The trace walks up the column last (rows 40, 36, ..., 4 on B); between its first point
    // (row 0) and its last (row 4) nothing is filled, as the two are not consecutive.
    std::set<int> expected{0};
    for (int row = 4; row <= 40; ++row)
        expected.insert(row);
    expected.insert(44);  // A's pixel (0, 11), lit just beyond its pond of width 0
    EXPECT_EQ(rows, expected) << [&] {
        std::string t;
        for (int r : rows)
            t += std::to_string(r) + " ";
        return t;
    }();
}

TEST(BlackLevelBlender, PondCornersAndRawLevels) {
    OpenBlender blender(Maps{{L"A", wall(L"A", 0, 1.0, {2, 2, 2, 2})}, {L"B", wall(L"B", 10, 0.5, {2, 2, 2, 2})}});
    const auto& a = blender.dmdInfos[0];
    EXPECT_TRUE(a.touchingPOM({-1, -1}));
    EXPECT_TRUE(a.touchingPOM({21, 11}));
    EXPECT_FALSE(a.touchingPOM({-1, 5}));
    EXPECT_FALSE(a.touchingPOM({5, 5}));

    ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f)}, {L"B", levelParams(0.2f)}}));
    PerimeterPoint q;
    q.dmdPoint = {12, 3};
    q.coverage.push_back({1, 3, {4, 6}, 4.0});
    int count = 0;
    Pixel<65, 1> flat;
    const Pixel<65, 1> real = blender.calculateRawBlackLevel(0, q, count, &flat);
    EXPECT_EQ(count, 2);
    EXPECT_FLOAT_EQ(flat.red, 0.3f);
    EXPECT_FLOAT_EQ(real.red, 0.2f * 4.0f + 0.1f);
}

TEST(BlackLevelBlender, TheTestRampFallsInElevenStepsAndMirrorsItsLowerHalf) {
    Maps maps;
    maps[L"A"] = std::make_shared<PlanarWallMap>(L"A", 22, 4, 0.0, 0.0);
    maps[L"N"] = std::make_shared<PlanarWallMap>(L"N", 10, 3, 100.0, 0.0);
    OpenBlender blender(maps);
    ASSERT_TRUE(blender.setBlackLevelMethod(TestRamp));
    ASSERT_TRUE(blender.setSmoothingDistance(10));               // low 0.1
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(50));  // high 0.5
    for (bool compensate : {false, true}) {
        SCOPED_TRACE(compensate);
        blender.setApplyPixelSizeCompensation(compensate);
        const image_t ramp = blender.calcTestRamp(0);
        ASSERT_EQ(ramp.format(), GREY_FLOAT);
        ASSERT_EQ(ramp.width(), 22);
        ASSERT_EQ(ramp.height(), 4);
        const float* v = reinterpret_cast<const float*>(ramp.pixels());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 22; ++x) {
                const int step = (compensate && y >= 2) ? (21 - x) / 2 : x / 2;  // 0 is the high end
                const float expected = float(10 - step) * (0.5f - 0.1f) / 10.0f + 0.1f;
                EXPECT_NEAR(v[y * 22 + x], expected, 1e-6) << x << "," << y;
            }
        EXPECT_NEAR(v[0], 0.5f, 1e-6);
        EXPECT_NEAR(v[2], 0.46f, 1e-6);
        EXPECT_NEAR(v[21], 0.1f, 1e-6);
    }
    // Narrower than eleven pixels: every pixel is low.
    const image_t narrow = blender.calcTestRamp(1);
    const float* n = reinterpret_cast<const float*>(narrow.pixels());
    for (int i = 0; i < 30; ++i)
        EXPECT_NEAR(n[i], 0.1f, 1e-6);
}

TEST(BlackLevelBlender, TintImagesCarryTheDmdsTint) {
    OpenBlender blender(Maps{{L"A", std::make_shared<PlanarWallMap>(L"A", 3, 2, 0.0, 0.0)}});
    ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.3f, 0.1f, 0.0f, 0.2f)}}));
    const image_t tint = blender.justTintIt(L"A");
    ASSERT_EQ(tint.format(), RGB_FLOAT);
    ASSERT_EQ(tint.width(), 3);
    ASSERT_EQ(tint.height(), 2);
    const float* v = reinterpret_cast<const float*>(tint.pixels());
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[3 * i], 0.1f);
        EXPECT_FLOAT_EQ(v[3 * i + 1], 0.0f);
        EXPECT_FLOAT_EQ(v[3 * i + 2], 0.2f);
    }
    const image_t none = blender.justTintIt(L"nope");
    EXPECT_EQ(none.format(), 0);
    EXPECT_FALSE(none.hasPixels());
}

float channelAt(const image_t& image, int x, int y, int c) {
    return reinterpret_cast<const float*>(image.pixels())[3 * (y * image.width() + x) + c];
}

TEST(BlackLevelBlender, TheUniformImageSharesTheLiftAmongTheCoveringDMDs) {
    // Levels 0.1 each, half over each other with ponds of 2: the shared pond points make the
    // flat maximum 0.2, so with 50 percent the target is 0.7.
    OpenBlender blender(Maps{{L"A", wall(L"A", 0, 1.0, {2, 2, 2, 2})}, {L"B", wall(L"B", 10, 1.0, {2, 2, 2, 2})}});
    ASSERT_TRUE(blender.updatePerDmdParams({{L"A", levelParams(0.1f)}, {L"B", levelParams(0.1f)}}));
    ASSERT_TRUE(blender.setPercentIncreaseOnMaxBlackLevel(50));
    ASSERT_NEAR(blender.maxFlatBlackLevel.red, 0.2f, 1e-6);
    const image_t a = blender.calculateUniformBlackLevelImage(0);
    ASSERT_EQ(a.format(), RGB_FLOAT);
    ASSERT_EQ(a.width(), 20);
    ASSERT_EQ(a.height(), 10);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(channelAt(a, 2, 5, c), 0.6f, 1e-6);    // A alone: T - BL
        EXPECT_NEAR(channelAt(a, 9, 5, c), 0.5f, 1e-6);    // B's pond adds its black, A lifts alone
        EXPECT_NEAR(channelAt(a, 15, 5, c), 0.25f, 1e-6);  // both DMDs share what is left
        EXPECT_NEAR(channelAt(a, 0, 0, c), 0.6f, 1e-6);
        EXPECT_NEAR(channelAt(a, 19, 9, c), 0.25f, 1e-6);
    }
    // Half the gain halves the lift; a gain of 0 gives an all-zero image.
    ASSERT_TRUE(blender.updatePerDmdParams(
        {{L"A", levelParams(0.1f, 0, 0, 0, 0.5f)}, {L"B", levelParams(0.1f, 0, 0, 0, 0.0f)}}));
    const image_t half = blender.calculateUniformBlackLevelImage(0);
    EXPECT_NEAR(channelAt(half, 2, 5, 0), 0.3f, 1e-6);
    // B no longer counts as a sharer where it has no gain: A carries the rest alone.
    EXPECT_NEAR(channelAt(half, 15, 5, 0), 0.5f * (0.7f - 0.2f), 1e-6);
    const image_t off = blender.calculateUniformBlackLevelImage(1);
    const float* v = reinterpret_cast<const float*>(off.pixels());
    for (int i = 0; i < 3 * 200; ++i)
        ASSERT_EQ(v[i], 0.0f) << i;
}

TEST(BlackLevelBlender, PixelsPrintForLogsAndTheExportEstimateCountsEveryDmd) {
    EXPECT_EQ(formatPixel({0.1f, 0.2f, 0.3f}), "Pixel{0.100000, 0.200000, 0.300000, }");

    OpenBlender blender(Maps{{L"A", wall(L"A", 0)}, {L"B", wall(L"B", 10)}});
    PlyraControlTest::TempDir dir;
    const std::wstring folder = dir.path().wstring();
    // Two DMDs of 20 x 10: (2 x 12 + 4) bytes per pixel each.
    EXPECT_EQ(blender.getBlackLevelImageExportEstimatedAddedSize(folder), 2 * 28 * 200);
    std::filesystem::create_directories(dir / "Images");
    PlyraControlTest::writeFile(dir / "Images" / "black_level_dmd_pixel_sizes_0.pgm", "P2\n");
    EXPECT_EQ(blender.getBlackLevelImageExportEstimatedAddedSize(folder), 0);
}

}  // namespace
