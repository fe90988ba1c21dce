/*
 * Builds configurations of projector sets in front of flat and cylindrical screens and checks
 * which canvas points each projector covers and how the blend is shared. Each set supplies a pose,
 * a blend mask and possibly a warp, and the blender combines them when it is constructed, so these
 * are set up first. Coverage is asked with isInRegion in canvas coordinates from 0 to 1; shares
 * and adapter images are read after blend(). Expected borders are derived from the pose angles and
 * the screen size.
 */
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/Mask.h"
#include "PlyraControl/channels/BasicPoseBlender.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "Common/HalvaneException.h"
#include "Transforms/VectorField.h"
#include "ModeBlenderTestSupport.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using PlyraControl::Configuration;
using PlyraControl::Set;
using PlyraScreen::FlatScreen;

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = 3.14159265358979323846;

// Stands 5 in front of the wall without rotation and opens 30 degrees to each side and 20 up and
// down. On a flat wall the picture therefore reaches 5 tan 30 = 2.887 sideways and 5 tan 20 =
// 1.820 vertically from its centre; x slides it along the wall.
Viewport frontViewport(double x = 0.0) {
    return Viewport({x, -5, 0}, {0, 0, 0}, -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree, 1920, 1200);
}

// The returned pointer lets a test go on editing the set after it was added, for example its mask.
Set* addSet(Configuration& configuration, const std::wstring& uid, const Viewport* pose) {
    auto* set = new Set(PlyraProjectorUID(uid), {1920, 1200}, L"Set " + uid, {3, 3});
    // A blend starts with a default pose; null stands for a blend that holds none.
    set->getBlend()->setPoseBlendProjectionModel(pose != nullptr ? std::make_shared<PlanarProjectionModel>(*pose)
                                                                 : nullptr);
    configuration.addSet(set);
    return set;
}

// A warp that moves every position by `shift` pixels along x.
class ShiftedField : public Halvane::Transforms::VectorField {
public:
    explicit ShiftedField(float shift) : m_shift(shift) {}
    float mapX(float x, float) const override { return x + m_shift; }
    float mapY(float, float y) const override { return y; }

private:
    float m_shift;
};

class ShiftedWarp : public ForwardMapMesh {
public:
    ShiftedWarp(float shift, Point<int, 2> resolution) : ForwardMapMesh(3, 3, resolution), m_field(shift) {}
    // Copies the derived type, so a clone keeps the shift.
    std::unique_ptr<ForwardMap> clone() const override { return std::make_unique<ShiftedWarp>(*this); }
    const Halvane::Transforms::VectorField& getForwardMap() const override { return m_field; }
    Halvane::Transforms::VectorField& getForwardMap() override { return m_field; }

private:
    ShiftedField m_field;
};

// A set whose forward map is the shifting warp, used where the warp has to move positions by a
// known fraction of a pixel.
class ShiftedSet : public Set {
public:
    ShiftedSet(const std::wstring& uid, float shift)
        : Set(PlyraProjectorUID(uid), {1920, 1200}, L"Set " + uid, {3, 3}), m_warp(shift, {1920, 1200}) {}
    // The interface hands out a non-const pointer from a const method, hence the cast. The map is
    // a member, so the pointer is valid as long as the set lives and must not be deleted by the
    // caller.
    ForwardMap* getForwardMap() const override { return const_cast<ShiftedWarp*>(&m_warp); }

private:
    ShiftedWarp m_warp;
};

constexpr auto messageOf = &PlyraTest::thrownMessage<HalvaneException>;

}  // namespace

TEST(BasicPoseBlender, WithoutScreenAndSetsTheCanvasIsEmptyAndSquare) {
    Configuration configuration;
    BasicPoseBlender blender(&configuration);
    EXPECT_EQ(blender.numRegions(), 0);
    EXPECT_EQ(blender.calculateAspectRatio(), 1.0);
    // An unknown projector id answers null, while an index beyond the regions answers an image of
    // constant 1. Callers that look up by id have to check the result; they also own the image
    // they get.
    EXPECT_EQ(blender.getImageAdapter(PlyraProjectorUID(L"A"), 10, 10), nullptr);
    std::unique_ptr<GrayscaleImage> beyond(blender.getImageAdapter(0, 10, 10));
    EXPECT_EQ(beyond->getLatticeValue(5, 5), 1.0f);
}

TEST(BasicPoseBlender, MissingScreenOrPoseFailsTheInitialisation) {
    const Viewport pose = frontViewport();
    Configuration withoutScreen;
    addSet(withoutScreen, L"A", &pose);
    // The pose is valid here, so it is the screen that is missed. With no sets at all, as in the
    // test above, a missing screen is accepted.
    EXPECT_EQ(messageOf([&] { BasicPoseBlender blender(&withoutScreen); }), L"screen geometry cannot be null");

    Configuration withoutPose;
    withoutPose.setScreenGeometryInterface(std::make_shared<FlatScreen>(10.0, 8.0));
    addSet(withoutPose, L"A", &pose);
    // One set without a pose is enough to fail the construction, even though the first set is
    // complete.
    addSet(withoutPose, L"B", nullptr);
    EXPECT_EQ(messageOf([&] { BasicPoseBlender blender(&withoutPose); }), L"projection model cannot be null");
}

TEST(BasicPoseBlender, EqualPosesStack) {
    Configuration configuration;
    configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(10.0, 8.0));
    const Viewport pose = frontViewport();
    const Viewport moved = frontViewport(0.5);
    addSet(configuration, L"A", &pose);
    addSet(configuration, L"B", &pose);
    addSet(configuration, L"C", &moved);
    BasicPoseBlender blender(&configuration);
    ASSERT_EQ(blender.numRegions(), 3);
    // The height counts the regions with the same pose, the asked one included: two for each of
    // the equal pair and one for the pose moved by 0.5. An index beyond the last region gives 0.
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(0), 2);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(1), 2);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(2), 1);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(3), 0);
    EXPECT_NEAR(blender.calculateAspectRatio(), 10.0 / 8.0, 1e-6);
}

TEST(BasicPoseBlender, CoversWhatTheProjectorLights) {
    Configuration configuration;
    configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(10.0, 8.0));
    const Viewport pose = frontViewport();
    addSet(configuration, L"A", &pose);
    BasicPoseBlender blender(&configuration);
    // The picture spans x = +-5 tan 30 and z = +-5 tan 20 on the wall.
    const double halfU = 5 * std::tan(30 * kDegree) / 10;
    EXPECT_TRUE(blender.isInRegion(0.5, 0.5, 0));
    EXPECT_TRUE(blender.isInRegion(0.5 + halfU - 0.01, 0.5, 0));
    EXPECT_FALSE(blender.isInRegion(0.5 + halfU + 0.01, 0.5, 0));
    EXPECT_FALSE(blender.isInRegion(0.05, 0.5, 0));
    EXPECT_FALSE(blender.isInRegion(0.5, 0.02, 0));
    EXPECT_NE(blender.getPoseMap(0), nullptr);
}

TEST(BasicPoseBlender, TheBlendMaskHidesBelowOneHalf) {
    struct Case {
        double maskShare;  // the mask shows the picture up to this part of the looked-at column
        bool expected;
    };
    const Case cases[] = {{0.49, false}, {0.5, true}, {2.0, true}, {-1.0, false}};
    Configuration configuration;
    configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(10.0, 8.0));
    const Viewport pose = frontViewport();
    Set* set = addSet(configuration, L"A", &pose);
    // The picture position a screen point right of the centre lands on, and its column.
    const Point<double, 2> uv{0.5 + 0.0002, 0.5};
    Point<double, 2> position;
    // The temporary blender lives until the end of this statement, so its map is used within it
    // and not kept.
    ASSERT_TRUE(BasicPoseBlender(&configuration).getPoseMap(0)->mapScreen2DToChannel2D(uv, position));
    const double column = std::floor(position.x);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskShare);
        // The mask shows columns from 0 up to this edge. A share of 2.0 shows the looked-at column
        // entirely, -1.0 ends one column before it, and 0.49 and 0.5 lie on either side of the
        // threshold.
        ModeBlenderTest::setMaskColumns(*set->getBlendMask(), 0.0, column + c.maskShare);
        const float shown = set->getBlendMask()->getGrayscaleImage()->getValue(static_cast<float>(position.x),
                                                                               static_cast<float>(position.y));
        // Outside this range the value saturates at 0 or 1 and no longer equals the share.
        if (c.maskShare > 0 && c.maskShare < 1) {
            EXPECT_NEAR(shown, c.maskShare, 1e-4);  // the mask's own image holds the share
        }
        BasicPoseBlender blender(&configuration);  // takes the mask as it is now
        EXPECT_EQ(blender.isInRegion(uv.x, uv.y, 0), c.expected);
    }
}

TEST(BasicPoseBlender, WarpedPositionsMayFallAHundredThousandthOfAPixelShort) {
    struct Case {
        float shift;
        bool covered;
    };
    // The screen point that the picture's left edge (x = 0) lights, moved by the warp.
    for (const Case c : {Case{-0.000005f, true}, Case{-0.00002f, false}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.shift);
        Configuration configuration;
        configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(10.0, 8.0));
        auto* set = new ShiftedSet(L"A", c.shift);
        set->getBlend()->setPoseBlendProjectionModel(std::make_shared<PlanarProjectionModel>(frontViewport()));
        configuration.addSet(set);
        BasicPoseBlender blender(&configuration);
        // The left edge lies at u = (5 - 2.887) / 10 = 0.211. The extra 1e-9 amounts to about
        // 0.0000033 pixel, so the shifted positions are near -0.0000017, -0.0000167 and 0.0000033.
        // The second is more than 0.00001 below zero and drops out.
        const double leftU = (5 - 5 * std::tan(30 * kDegree)) / 10;
        EXPECT_EQ(blender.isInRegion(leftU + 1e-9, 0.5, 0), c.covered);
    }
    // A warp that moves the right edge onto the picture's width leaves it out.
    Configuration configuration;
    configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(10.0, 8.0));
    auto* set = new ShiftedSet(L"A", 1.0f);
    set->getBlend()->setPoseBlendProjectionModel(std::make_shared<PlanarProjectionModel>(frontViewport()));
    configuration.addSet(set);
    BasicPoseBlender blender(&configuration);
    const double rightU = (5 + 5 * std::tan(30 * kDegree)) / 10;
    // 1e-4 inside the border is about a third of a pixel, so the point lands near 1919.67. The
    // warp moves it to 1920.67, beyond the last column, and the tolerance at the left edge does
    // not help here.
    EXPECT_FALSE(blender.isInRegion(rightU - 1e-4, 0.5, 0));
    EXPECT_TRUE(blender.isInRegion(0.5, 0.5, 0));
}

TEST(BasicPoseBlender, OcclusionsCountUnlessTheConfigurationIgnoresThem) {
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        Configuration configuration;
        // A closed cylinder of radius 2 around the origin with the projector outside it at y = -5,
        // so a ray to the far side must pass through the near wall first.
        const auto cylinder =
            std::make_shared<PlyraScreen::CylinderScreen>(Point<double, 3>{0, 0, 0}, 2.0, -kPi, kPi, 4.0);
        configuration.setScreenGeometryInterface(cylinder);
        // Chosen before the blender is built, as coverage is computed with the setting in place.
        configuration.setPoseBlenderIgnoresOcclusions(ignore);
        const Viewport pose = frontViewport();
        addSet(configuration, L"A", &pose);
        BasicPoseBlender blender(&configuration);
        const Point<double, 2> farSide = cylinder->mapInto2D({0, 2, 0}, false);
        const Point<double, 2> nearSide = cylinder->mapInto2D({0, -2, 0}, false);
        // The far point at y = 2 is hidden behind the near wall and counts just when occlusions
        // are ignored. The near point at y = -2 is lit either way.
        EXPECT_EQ(blender.isInRegion(farSide.x, farSide.y, 0), ignore);
        EXPECT_TRUE(blender.isInRegion(nearSide.x, nearSide.y, 0));
    }
}

TEST(BasicPoseBlender, PicturePositionsOffTheScreenTakeTheEdgeValueWithinTheLimit) {
    Configuration configuration;
    // A wall 4 wide: the picture's right part misses it from pixel 1625 on.
    configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(4.0, 8.0));
    const Viewport pose = frontViewport();
    addSet(configuration, L"A", &pose);
    BasicPoseBlender blender(&configuration);
    blender.blend(200, 200);
    // The wall ends at x = 2 and the picture spans 2.887 to each side, so its right border falls
    // on (2 + 2.887) / 5.774 * 1920, about pixel 1625.1.
    const double edgePixel = (2 + 5 * std::tan(30 * kDegree)) / (10 * std::tan(30 * kDegree)) * 1920;
    // The limit is set after blend(), so changing it needs a new adapter but no new blend. At 10,
    // a pixel 5 beyond the border takes the border's value and one 30 beyond gets 0.
    configuration.setProjectorCentricBlendExtrapolationLimit(10);
    std::unique_ptr<GrayscaleImage> image(blender.getImageAdapter(PlyraProjectorUID(L"A"), 1920, 1200));
    const float inside = image->getLatticeValue(static_cast<float>(edgePixel - 1), 600);
    EXPECT_GT(inside, 0.5f);
    EXPECT_NEAR(image->getLatticeValue(static_cast<float>(edgePixel + 5), 600), inside, 0.02);
    EXPECT_EQ(image->getLatticeValue(static_cast<float>(edgePixel + 30), 600), 0.0f);
    configuration.setProjectorCentricBlendExtrapolationLimit(0);
    std::unique_ptr<GrayscaleImage> limited(blender.getImageAdapter(0, 1920, 1200));
    // With a limit of 0 the same pixel that was filled above gets nothing.
    EXPECT_EQ(limited->getLatticeValue(static_cast<float>(edgePixel + 5), 600), 0.0f);
    // The picture's centre looks at the canvas centre, so the adapter must agree there with the
    // share read directly by canvas position.
    EXPECT_NEAR(limited->getLatticeValue(960, 600), blender.getBlendByUV(0.5, 0.5, 0), 1e-6);
}

TEST(BasicPoseBlender, TwoProjectorsSideBySideShareTheOverlap) {
    Configuration configuration;
    configuration.setScreenGeometryInterface(std::make_shared<FlatScreen>(10.0, 8.0));
    // Moved 1.5 to each side, the pictures cover u from 0.061 to 0.639 and from 0.361 to 0.939. At
    // 0.25 the left projector is alone and carries the full share; at 0.5 both contribute and
    // their shares add up to about 1.
    const Viewport left = frontViewport(-1.5);
    const Viewport right = frontViewport(1.5);
    addSet(configuration, L"A", &left);
    addSet(configuration, L"B", &right);
    BasicPoseBlender blender(&configuration);
    blender.blend(200, 200);
    EXPECT_NEAR(blender.getBlendByUV(0.25, 0.5, 0), 1.0, 1e-6);
    EXPECT_NEAR(blender.getBlendByUV(0.25, 0.5, 1), 0.0, 1e-6);
    const double a = blender.getBlendByUV(0.5, 0.5, 0);
    const double b = blender.getBlendByUV(0.5, 0.5, 1);
    EXPECT_GT(a, 0.1);
    EXPECT_GT(b, 0.1);
    EXPECT_NEAR(a + b, 1.0, 0.05);
}

TEST(BasicPoseBlenderStress, CoverageAndImagesAreReadFromManyThreads) {
    Configuration configuration;
    configuration.setScreenGeometryInterface(
        std::make_shared<PlyraScreen::CylinderScreen>(Point<double, 3>{0, 0, 0}, 2.0, -kPi, kPi, 4.0));
    const Viewport left = frontViewport(-0.5);
    const Viewport right = frontViewport(0.5);
    addSet(configuration, L"A", &left);
    addSet(configuration, L"B", &right);
    BasicPoseBlender blender(&configuration);
    // Completed before the threads start, so what runs in parallel is reading and creating
    // adapters on a finished blend, not blending itself.
    blender.blend(100, 100);
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop changes it while threads run. The
        // blender and the counter are captured by reference and outlive the threads, which are
        // joined below.
        workers.emplace_back([&blender, &wrong, t] {
            std::unique_ptr<GrayscaleImage> image(blender.getImageAdapter(t % 2, 1920, 1200));
            for (int i = 0; i < 50; ++i) {
                const float value = image->getLatticeValue(700.0f + i * 10, 500.0f + t * 10);
                // The negated range test also counts a NaN, for which both comparisons are false.
                // The small allowance above 1 absorbs rounding.
                if (!(value >= 0.0f && value <= 1.0f + 1e-6f))
                    ++wrong;
                // The answer is not checked; the call is there to read coverage while other
                // threads read images.
                blender.isInRegion(0.01 * i, 0.5, t % 2);
            }
        });
    }
    for (auto& w : workers)
        w.join();
    // Read after the joins, so the counts of each thread are included.
    EXPECT_EQ(wrong.load(), 0);
}
