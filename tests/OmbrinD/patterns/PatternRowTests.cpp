/*
 * Checks that a made device creates its warp preview and test pattern interfaces and that both
 * draw through one sprite processor. The version requests are counted once the device is ready;
 * both interfaces then draw, and the count has to stay the same.
 */
#include "../DeviceFixtures.h"

#include "DeviceManager/Ombrin/patterns/OmbrinTestPattern.h"
#include "DeviceManager/Ombrin/patterns/OmbrinWarpPreview.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <gtest/gtest.h>

using OmbrinTest::TestProjector;

namespace {

TEST(OmbrinPatternRows, TheDeviceMakesItsDrawingInterfacesOnItsProcessor) {
    TestProjector projector(OmbrinTest::kPatternRows);
    projector->setResult("sprites:loadPixmaps", Json::Value(1));
    projector->setResult("sprites:drawSprites", Json::Value(1));
    auto device = OmbrinTest::makeDevice(projector);
    // Taken before the first interface is fetched, so a processor that asks for the version on
    // behalf of either interface would raise the count.
    const std::size_t versions = projector->count("sprites:version");
    auto* preview = dynamic_cast<OmbrinWarpPreview*>(
        device->getInternalInterface(Ombrin::interfaceRowTypeName(Ombrin::InterfaceRow::WarpPreview)));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getDevice(), device.get());
    preview->showPreview({{10, 10}}, 255, 0, 0);
    preview->flushPreview();
    EXPECT_TRUE(preview->isPreviewDisplayed());
    EXPECT_EQ(projector->count("sprites:loadPixmaps"), 1u);
    auto* pattern = dynamic_cast<OmbrinTestPattern*>(
        device->getInternalInterface(Ombrin::interfaceRowTypeName(Ombrin::InterfaceRow::TestPattern)));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->getDevice(), device.get());
    // The point pattern is enabled before its points are set. The load count of 2 below includes
    // the one from the preview.
    pattern->enablePointTestPattern(true);
    pattern->setPointTestPattern({{50, 50}});
    EXPECT_EQ(projector->count("sprites:loadPixmaps"), 2u);
    EXPECT_EQ(projector->count("sprites:version"), versions) << "the device's processor is shared";
}

}  // namespace
