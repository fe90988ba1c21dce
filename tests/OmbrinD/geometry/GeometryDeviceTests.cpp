#include "GeometryTestSupport.h"

#include "DeviceManager/Ombrin/geometry/OmbrinBlackLevelBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarp.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/patterns/OmbrinUploadTestPattern.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using OmbrinGeometryTest::GeometryDevice;
using OmbrinGeometryTest::TestBlend;
using OmbrinGeometryTest::TestField;
using OmbrinGeometryTest::TestMesh;

TEST(OmbrinGeometryRows, TheDeviceMakesItsGeometryInterfacesOnItsInterpreter) {
    GeometryDevice g(OmbrinTest::kGeometryRows);
    ASSERT_NE(g.warp(), nullptr);
    ASSERT_NE(g.blending(), nullptr);
    ASSERT_NE(g.blackLevel(), nullptr);
    ASSERT_NE(g.uploadTestPattern(), nullptr);
    EXPECT_EQ(g.device->getBlending(), g.blending());
    for (BaseInterface* made :
         std::vector<BaseInterface*>{g.warp(), g.blending(), g.blackLevel(), g.uploadTestPattern()})
        EXPECT_EQ(made->getDevice(), g.device.get());
    // The device's own warp implementation for its commands, the interface's for the interface.
    ASSERT_NE(g.device->getWarpImpl(), nullptr);
    ASSERT_NE(g.warp()->impl(), nullptr);
    EXPECT_NE(g.device->getWarpImpl(), g.warp()->impl());

    // Without the geometry module the device has none of the three geometry interfaces.
    g.device.reset();
    g.projector.setModules(R"([{"module":"sprites","version":3},{"module":"testPattern","version":1}])");
    g.device = OmbrinTest::makeDevice(g.projector);
    EXPECT_EQ(g.warp(), nullptr);
    EXPECT_EQ(g.blending(), nullptr);
    EXPECT_EQ(g.blackLevel(), nullptr);
    EXPECT_NE(g.uploadTestPattern(), nullptr);
}

// The application sends one projector its warp, blend, black-level list and an image from
// workers of their own while the device polls; each interface is used by one worker at a time.
TEST(OmbrinGeometryStress, InterfacesOfOneDeviceCalledFromSeveralWorkersAtOnce) {
    GeometryDevice g(OmbrinTest::kGeometryStress);
    g.projector->setResult("getProperties", "EBB+SLCT", OmbrinTest::json(R"({"list":[[1,"a"]]})"));
    const TestField identity(64, 32, 64, 32);
    constexpr int kRounds = 12;
    std::atomic<int> failures{0};
    auto worker = [&failures](auto body) {
        return std::thread([&failures, body] {
            for (int i = 0; i < kRounds; ++i) {
                try {
                    body(i);
                } catch (...) {
                    ++failures;
                }
            }
        });
    };
    std::vector<std::thread> workers;
    workers.push_back(worker([&](int i) {
        TestMesh mesh(identity);
        g.warp()->saveWarp(1 + i % 4, &mesh, false);
    }));
    workers.push_back(worker([&](int i) {
        TestBlend blend(L"b", L"<b/>");
        g.blending()->saveBlend(1 + i % 4, nullptr, nullptr, nullptr, &blend, nullptr);
    }));
    workers.push_back(worker([&](int) {
        if (g.blackLevel()->getBlackLevelBlendNamesAndLocations().size() != 1)
            throw std::runtime_error("list lost");
    }));
    workers.push_back(worker([&](int) {
        image_t image(RGB_8, 4, 4);
        image.zeroPixels();
        g.uploadTestPattern()->uploadAndDisplayImage(image, Halvane::DeviceFramework2::Device::Drawing::PreWarp, false);
    }));
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(g.uploads().size(), static_cast<std::size_t>(3 * kRounds));
    EXPECT_EQ(g.paramsOf("geometry:showSave").size(), static_cast<std::size_t>(2 * kRounds));
    EXPECT_EQ(g.paramsOf("testPattern:display").size(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(g.binaryEncodes(), kRounds);
    EXPECT_EQ(g.encodedBlends().size(), static_cast<std::size_t>(kRounds));
}
