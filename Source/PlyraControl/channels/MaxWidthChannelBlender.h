#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/ChannelBlender.h"

namespace PlyraControl {
class Configuration;
}

/// The spherical mode blender that the configuration's inter-set state makes: a ChannelBlender
/// that also keeps the configuration it was built for. Threads as ChannelBlender.
class PLYRACONTROL_EXPORT MaxWidthChannelBlender : public ChannelBlender {
public:
    /// The configuration is borrowed; it must outlive the blender.
    explicit MaxWidthChannelBlender(PlyraControl::Configuration* configuration);
    ~MaxWidthChannelBlender() override;

    using ChannelBlender::isInRegion;
    bool isInRegion(int pixelIndex, int region) const override;
    int getNumBlendedBlendPixels() override;

    PlyraControl::Configuration* getConfiguration() const { return m_configuration; }

private:
    PlyraControl::Configuration* m_configuration;  // not owned
};
