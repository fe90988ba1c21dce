/*
 * Races a pushing thread against a reading thread on one document with three sets and checks that
 * no half-written blend value is seen. Four dialog models first get edited cells. The reader then
 * loops under the configuration's blend lock and compares each row's planar position, spherical
 * extents, pose model and custom map with the old and the pushed value. Three atomics link the
 * threads: done ends the reader, reads tells the pusher it may start, torn counts the mismatches.
 * The final values are checked after both threads have joined.
 */
#include "PlyraMain/dialogs/AdvancedPlanarModel.h"
#include "PlyraMain/dialogs/AngleBlendModeModels.h"
#include "PlyraMain/dialogs/CustomPlanarBlendModeModel.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "Common/CriticalSectionLock.h"
#include "BlendDialogTestSupport.h"
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

// The pushes of the blend mode editor run on a worker thread while the blend calculation and
// the renderer read the sets' blends under the configuration's blend lock: the readers always
// see one whole value, the old or the new.

using BlendDialogTest::BlendDocument;
using BlendDialogTest::LayoutFiles;

namespace {

class BlendPushStress : public DialogTest::DialogWorld {};

}  // namespace

TEST_F(BlendPushStress, ReadersUnderTheBlendLockSeeWholeValuesWhileThePushesRun) {
    LayoutFiles files;
    BlendDocument document({{0, 0}, {1, 0}, {2, 0}});
    const QString layout = files.write("wall.obj");
    // Each row needs a layout before the threads start, because the reader counts a missing map or
    // an empty file name as torn.
    for (int row = 0; row < 3; ++row) {
        LayoutFiles::install(document.blend(row), layout);
        document.blend(row).setPlanarBlendPosition({0, 0, 1, 1});
    }
    AdvancedPlanarModel advanced(nullptr, &document.configuration);
    SphericalBlendModeModel spherical(nullptr, &document.configuration);
    ProjectorCentricBlendModeModel pose(nullptr, &document.configuration);
    CustomPlanarBlendModeModel custom(nullptr, &document.configuration);
    // Every row gets its own values, each cell carrying the same number, so a torn read shows.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            advanced.setData(advanced.index(row, column), 50.0, Qt::EditRole);
        for (int column = 0; column < 7; ++column)
            spherical.setData(spherical.index(row, column), 20.0, Qt::EditRole);
        for (int column = 0; column < 10; ++column)
            pose.setData(pose.index(row, column), 30.0, Qt::EditRole);
    }

    // Taken after the edits and before the first pushData, while there is one thread, so these are
    // the old values the reader may still meet.
    Frustum initialExtents[3];
    Viewport initialPoses[3];
    for (int row = 0; row < 3; ++row) {
        initialExtents[row] = document.blend(row).getSphericalBlendExtents();
        initialPoses[row] = document.blend(row).getPoseBlendProjectionModel()->getViewport();
    }
    const double kPushed = 20 * AngleBlendModeModel::kRadiansPerDegree;
    // Yaw, pitch and roll from one push; the poses' angles are 30 degrees, see below.
    const auto allAngles = [](const Viewport& v, double angle) {
        const Point<double, 3> o = v.getOrientation();
        const double a = v.getPosition().x == 0 ? angle : 30 * AngleBlendModeModel::kRadiansPerDegree;
        return o.x == a && o.y == a && o.z == a && v.getLeftFov() == a && v.getBottomFov() == a;
    };

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Held for the whole pass over the three rows and released before the next look at
            // `done`, which gives the pusher its openings.
            const std::lock_guard<CriticalSectionLock> held(*document.configuration.getBlendLock());
            for (int row = 0; row < 3; ++row) {
                const Blend& blend = document.blend(row);
                const PlanarBlendPosition p = blend.getPlanarBlendPosition();
                // The pushed position has four equal sides, 0.5 each, and the starting one is 0,
                // 0, 1, 1. A mix such as 0.5, 0, 1, 1 is neither and counts.
                if (!(p.left == p.top && p.top == p.right && p.right == p.bottom) &&
                    p != PlanarBlendPosition{0, 0, 1, 1})
                    ++torn;
                const Frustum extents = blend.getSphericalBlendExtents();
                if (extents != initialExtents[row] && !allAngles(extents, kPushed))
                    ++torn;
                // The shared pointer keeps this model alive through both getViewport calls, even
                // if a push puts another in its place.
                const std::shared_ptr<ProjectionModel> model = blend.getPoseBlendProjectionModel();
                if (!model || (model->getViewport() != initialPoses[row] && !allAngles(model->getViewport(), kPushed)))
                    ++torn;
                const std::shared_ptr<CustomPlanarScreenToChannelMap> map = blend.getCustomPlanarScreenToChannelMap();
                if (!map || map->getFilename().empty())
                    ++torn;
            }
            ++reads;
        }
    });
    std::thread pusher([&] {
        // The pushes start once the reader has its first look, so that the two overlap.
        while (reads.load() == 0)
            std::this_thread::yield();
        for (int round = 0; round < 200; ++round) {
            advanced.pushData();
            spherical.pushData();
            pose.pushData();
            // Rounds 0, 20 and so on to 180: ten custom pushes among the 200 of the other models.
            if (round % 20 == 0)
                custom.pushData();
        }
    });
    pusher.join();
    // Set only after the pusher has joined, so the reader keeps checking until the last push is
    // done.
    done = true;
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    for (int row = 0; row < 3; ++row) {
        // 50 in the cells is a percentage: it arrives in the blend as 0.5.
        EXPECT_EQ(document.blend(row).getPlanarBlendPosition(), (PlanarBlendPosition{0.5, 0.5, 0.5, 0.5}));
        EXPECT_EQ(document.blend(row).getPoseBlendProjectionModel()->getViewport().getPosition(),
                  (Point<double, 3>{30, 30, 30}));
        EXPECT_NEAR(document.blend(row).getSphericalBlendExtents().getLeftFov(),
                    20 * AngleBlendModeModel::kRadiansPerDegree, 1e-15);
    }
}
