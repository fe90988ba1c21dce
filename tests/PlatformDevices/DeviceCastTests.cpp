#include "Devices/DeviceCasts.h"
#include "Testing/FakeDevice.h"
#include "Device/Commands/DeviceCommands.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

namespace D2 = Halvane::DeviceFramework2::Device;
using PlatformTesting::FakeDevice;

namespace {

// A second-generation device without a first-generation side, as the second family's device is.
class CommandOnlyDevice : public D2::BaseDevice {};

}  // namespace

TEST(DeviceCasts, AFakeDeviceCrossesBetweenItsTwoSides) {
    FakeDevice::Config config;
    config.model = L"Q6M";
    auto fake = std::make_unique<FakeDevice>(config);  // made in the test-double library
    ::Device* asDevice = fake.get();
    D2::AbstractDevice* abstract = D2::abstractDeviceFromDevice(asDevice);  // cast in the devices library
    ASSERT_NE(abstract, nullptr);
    EXPECT_EQ(dynamic_cast<::Device*>(abstract), asDevice);  // and here
    EXPECT_EQ(D2::deprecatedDeviceFromAbstractDevice(abstract), asDevice);
    EXPECT_EQ(D2::execSync(*abstract, D2::GetModel())->getResult(), "Q6M");
}

TEST(DeviceCasts, ADeviceMadeInALoadedModuleCrossesToo) {
    void* module = dlopen(CROSS_CAST_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto make = reinterpret_cast<::Device* (*)()>(dlsym(module, "makeProbeDevice"));
    ASSERT_NE(make, nullptr);
    {
        std::unique_ptr<::Device> device(make());
        D2::AbstractDevice* abstract = D2::abstractDeviceFromDevice(device.get());
        ASSERT_NE(abstract, nullptr);
        EXPECT_EQ(dynamic_cast<::Device*>(abstract), device.get());
        EXPECT_EQ(D2::deprecatedDeviceFromAbstractDevice(abstract), device.get());
        EXPECT_TRUE(abstract->supports(D2::GetModel()));
        EXPECT_EQ(D2::execSync(*abstract, D2::GetModel())->getResult(), "ProbeModel");
    }
    dlclose(module);
}

TEST(DeviceCasts, DevicesWithOnlyOneSideAnswerNull) {
    CommandOnlyDevice commandOnly;
    EXPECT_EQ(D2::deprecatedDeviceFromAbstractDevice(&commandOnly), nullptr);
    EXPECT_EQ(D2::deprecatedDeviceFromAbstractDevice(nullptr), nullptr);
    EXPECT_EQ(D2::abstractDeviceFromDevice(nullptr), nullptr);
}
