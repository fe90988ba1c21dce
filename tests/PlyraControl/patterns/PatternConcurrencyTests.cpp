#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PlyraControl/patterns/ProjectorIdentityMarker.h"
#include "PatternTestSupport.h"
#include "UVMapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using PatternTest::FakeDevice;
using PatternTest::FakeInterface;
using PatternTest::LinearUVMap;
using PatternTest::makeDevice;

// One worker thread per projector draws at once: each talks only to its own device, and all
// read the shared block font and, while the marker grid is counted, the shared screen.
TEST(PatternConcurrency, WorkersDrawTheirOwnProjectorsAtOnce) {
    constexpr int kWorkers = 4;
    std::vector<std::unique_ptr<FakeDevice>> devices;
    for (int k = 0; k < kWorkers; ++k)
        devices.push_back(makeDevice({FakeInterface::TestPattern, FakeInterface::IdentifyProjector}));
    const auto screen = std::make_shared<PlyraScreen::FlatScreen>(2.0, 1.0);
    std::vector<std::unique_ptr<FakeDevice>> gridDevices;
    std::vector<AlignmentTestPattern::DevicePose> poses;
    for (int k = 0; k < 3; ++k) {
        gridDevices.push_back(makeDevice({FakeInterface::UserTestPattern}));
        gridDevices.back()->script(L"UserTestPatternInterface", L"getBoxLimit").returns(200u);
        poses.push_back({std::make_shared<LinearUVMap>(screen, k / 3.0, (k + 1) / 3.0, Point<double, 2>(640, 1080)),
                         gridDevices.back().get()});
    }
    std::vector<size_t> markerCounts(kWorkers);
    std::vector<std::thread> workers;
    for (int k = 0; k < kWorkers; ++k) {
        workers.emplace_back([&, k] {
            for (int round = 0; round < 20; ++round)
                ProjectorIdentityMarker::drawText(*devices[static_cast<size_t>(k)],
                                                  ProjectorIdentityMarker::identifyTextFromNumber(k), k % 3);
            AlignmentTestPattern::UVList line, interior;
            AlignmentTestPattern::determineProjectorCentricUVGridPoints(poses, 8, {1000, 1000}, 1, line, interior);
            markerCounts[static_cast<size_t>(k)] = line.size() + interior.size();
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int k = 0; k < kWorkers; ++k) {
        SCOPED_TRACE(k);
        // Two resolution reads, a clear, the pattern, one group and the flush per round.
        EXPECT_EQ(devices[static_cast<size_t>(k)]->log().calls().size(), 20u * 6u);
        EXPECT_EQ(markerCounts[static_cast<size_t>(k)], markerCounts[0]);
    }
    EXPECT_GT(markerCounts[0], 0u);
}
