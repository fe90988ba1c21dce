#pragma once

#include <QMetaType>

/// The layer of a projector being edited or shown. Bit sets of layers to send or download use
/// the same values: 143 is every sendable layer (warp, blend, mask, brightness uniformity,
/// screen mask), 142 all of them but the warp. BackgroundImage only keys a widget's layer
/// stack and is never edited.
enum class ProjectorLayer : int {
    Warp = 1,
    Blend = 2,
    Mask = 4,
    BrightnessUniformity = 8,
    BackgroundImage = 10,
    Identify = 16,
    BlendMask = 32,
    MapperMask = 64,
    ScreenMask = 128,
};

/// The layer's bits in a layer set.
constexpr int layerBits(ProjectorLayer layer) {
    return static_cast<int>(layer);
}

/// Every layer a send may contain: 143.
constexpr int kAllSendableLayers = layerBits(ProjectorLayer::Warp) | layerBits(ProjectorLayer::Blend) |
                                   layerBits(ProjectorLayer::Mask) | layerBits(ProjectorLayer::BrightnessUniformity) |
                                   layerBits(ProjectorLayer::ScreenMask);

Q_DECLARE_METATYPE(ProjectorLayer)
