#include "../DeviceFixtures.h"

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
    const std::size_t versions = projector->count("sprites:version");
    auto* preview = dynamic_cast<OmbrinWarpPreview*>(
        device->getInternalInterface(Ombrin::interfaceRowTypeName(Ombrin::InterfaceRow::WarpPreview)));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getDevice(), device.get());
    preview->showPreview({{10, 10}}, 255, 0, 0);
    preview->flushPreview();
    EXPECT_TRUE(preview->isPreviewDisplayed());
    EXPECT_EQ(projector->count("sprites:loadPixmaps"), 1u);
    EXPECT_EQ(projector->count("sprites:version"), versions) << "the device's processor is shared";
}

}  // namespace
