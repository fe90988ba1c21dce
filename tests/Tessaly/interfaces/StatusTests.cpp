/*
 * Tests the status interface of an output, which has one real answer, the native resolution, and
 * fixed values for the other queries. The resolution is read from the dimensions the interface was
 * built with, at the time of the call. The other queries each write one debug line naming
 * themselves, which the tests count and compare through a captured logger. With the debug level
 * off the answers must stay the same.
 */
#include "DeviceManager/Tessaly/interfaces/TessalyStatusInterface.h"

#include "LogCapture.h"
#include "interfaces/InterfaceSupport.h"
#include <gtest/gtest.h>

namespace {

using Halvane::TessalyStatusInterface;
using TessalyTest::OutputDevice;

const char* const kLogger = "Framework.DeviceManager.TessalyStatusInterface";

TEST(TessalyStatus, TheNativeResolutionFollowsTheDevicesDimensionsWithoutALogLine) {
    OutputDevice device;
    // Not const, because the test changes it after the interface is built. The interface sees the
    // change, so it refers to this object and does not copy it; the dimensions must therefore
    // outlive the interface.
    Halvane::OutputDimensions dimensions{{1, 2}, 1920, 1080};
    TessalyStatusInterface status(&device, dimensions);
    PlyraTest::LogCapture log(kLogger);
    EXPECT_EQ(status.getNativeResolution(), (std::vector<int>{1920, 1080}));
    dimensions.width = 3840;
    dimensions.height = 2160;
    EXPECT_EQ(status.getNativeResolution(), (std::vector<int>{3840, 2160}));
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(status.getInterfaceType(), StatusInterface::interfaceTypeName);
}

TEST(TessalyStatus, EverythingElseAnswersItsFixedValueAfterADebugLine) {
    OutputDevice device;
    const Halvane::OutputDimensions dimensions{{1, 2}, 1920, 1080};
    TessalyStatusInterface status(&device, dimensions);
    PlyraTest::LogCapture log(kLogger);
    EXPECT_EQ(status.getLampHours(), (std::vector<int>{0}));
    EXPECT_EQ(status.getModel(), L"Tessaly Device");
    EXPECT_EQ(status.getSoftware(), L"Tessaly Device");
    EXPECT_EQ(status.getSerialNumber(), L"Tessaly Device");
    // Filled beforehand to show that a refused query neither clears nor extends the caller's
    // vectors.
    std::vector<std::wstring> names{L"Lamp"};
    std::vector<int> values{41};
    EXPECT_FALSE(status.getAllTemperatures(names, values));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Lamp"}));
    EXPECT_EQ(values, (std::vector<int>{41}));
    // The elements of a braced list are evaluated from left to right, so the log lines follow the
    // order written here.
    const int numbers[] = {status.getLampCounter(),
                           status.getProjectorHours(),
                           status.getImageProcessorTemperature(),
                           status.getPanelDriverTemperature(),
                           status.getBackplaneTemperature(),
                           status.getPostProcessingTemperature(),
                           status.getPlyraFPGATemperature(),
                           status.getLampIntakeTemperature(),
                           status.getLampExhaustTemperature(),
                           status.getDMDHeatsinkTemperature(),
                           status.getLampOvertempIndicator()};
    for (int number : numbers)
        EXPECT_EQ(number, 0);
    EXPECT_EQ(status.getSampleRate(), L"");
    EXPECT_EQ(status.getSyncType(), L"");
    EXPECT_EQ(status.getSync(), L"");
    const auto messages = log.messages();
    // One line per call: 5 before the array, 11 in it and 3 strings after it make 19. The array's
    // lines thus take indexes 5 to 15, and the last string query is index 18.
    ASSERT_EQ(messages.size(), 19u);
    EXPECT_EQ(messages[0], "TessalyStatusInterface::getLampHours not implemented");
    EXPECT_EQ(messages[4], "TessalyStatusInterface::getAllTemperatures not implemented");
    EXPECT_EQ(messages[18], "TessalyStatusInterface::getSync not implemented");
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.level, "DEBUG");
}

TEST(TessalyStatus, WithDebugOffNothingIsWrittenAndTheAnswersStay) {
    OutputDevice device;
    const Halvane::OutputDimensions dimensions{{1, 2}, 1920, 1080};
    TessalyStatusInterface status(&device, dimensions);
    PlyraTest::LogCapture log(kLogger);
    // Set after the capture is in place, so the level holds for the calls that follow.
    log4cxx::Logger::getLogger(kLogger)->setLevel(log4cxx::Level::getInfo());
    EXPECT_EQ(status.getModel(), L"Tessaly Device");
    EXPECT_EQ(status.getLampHours(), (std::vector<int>{0}));
    EXPECT_TRUE(log.entries().empty());
}

}  // namespace
