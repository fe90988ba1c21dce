#pragma once

#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Devices/PatternInterfaces.h"
#include <memory>
#include <vector>

namespace Halvane::DeviceFramework2::Device {
class AbstractDevice;
}

/// Boxes that identify a projector, drawn through the device's user test pattern in tiles the
/// sprite engine accepts (the processor's limits, or the default ones without a processor).
/// Nothing is flushed by identifyProjector: flushIdentifyTestPattern shows the boxes.
///
/// Thread rule: one thread at a time, as the device's user test pattern it draws through.
class OmbrinIdentifyProjectorTestPattern : public IdentifyProjectorTestPatternInterface {
public:
    explicit OmbrinIdentifyProjectorTestPattern(Device* device);
    OmbrinIdentifyProjectorTestPattern(Device* device, std::shared_ptr<OmbrinSpriteProcessor> sprites);
    ~OmbrinIdentifyProjectorTestPattern() override;

    /// One width x height box in the colour centred on each point; nothing without a user
    /// test pattern on the device.
    void identifyProjector(const std::vector<Point<int, 2>>& points, int width, int height, int red, int green,
                           int blue) override;
    void flushIdentifyTestPattern() override;
    void clearIdentifyTestPattern() override;

private:
    UserTestPatternInterface* userTestPattern() const;
    static void shiftPointsToCenterOfBox(std::vector<Point<int, 2>>& points, int width, int height);

    std::shared_ptr<OmbrinSpriteProcessor> m_sprites;  // may be null
};

/// The busy pattern: white tiles over the base's box locations, drawn and flushed through the
/// device's user test pattern.
///
/// Thread rule: one thread at a time, as the device's user test pattern it draws through.
class OmbrinProjectorBusyPatternGenerator : public ProjectorBusyPatternGenerator {
public:
    OmbrinProjectorBusyPatternGenerator(Halvane::DeviceFramework2::Device::AbstractDevice* device,
                                        std::shared_ptr<OmbrinSpriteProcessor> sprites);
    ~OmbrinProjectorBusyPatternGenerator() override;

    void hideProjectorBusy() override;

protected:
    void drawProjectorBusyPattern(const std::vector<Point<int, 2>>& points) override;

private:
    /// The device makes its user test pattern after this interface: looked up again when the
    /// base found none at construction.
    void findUserTestPattern();

    std::shared_ptr<OmbrinSpriteProcessor> m_sprites;  // may be null
};
