#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/FullSphereBlender.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "Common/Point.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include <log4cxx/logger.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PlyraControl {
class Configuration;
}

/// The mode blender of the spherical (fields-of-view) blend mode. Each set is one region whose
/// coverage is its blend's spherical extents, seen from an eye at the origin: a canvas pixel of
/// the full-sphere canvas belongs to a region when its direction falls inside the frustum, the
/// warp sends its picture position into the projector's picture and the blend mask does not
/// hide that position. The images sample the blended canvas back through the frustum.
///
/// Threads: initialize() runs on the owner's thread; the coverage queries only read the
/// per-region lists, the frustums and the proxies, so the engine's parallel loops may call them
/// at once. The images read the canvas from any thread once blend() has returned, while no
/// initialize() or blend() runs.
class PLYRACONTROL_EXPORT ChannelBlender : public FullSphereBlender {
public:
    /// The blend image of one region, in pixels of the region's picture. It points to its blender
    /// and must not outlive it.
    class PLYRACONTROL_EXPORT SphericalBlendImageAdapter : public NonIterativeImage {
    public:
        SphericalBlendImageAdapter(const ChannelBlender* blender, int region, int width, int height);
        ~SphericalBlendImageAdapter() override;
        /// 1.0 everywhere for a region the blender did not have when the image was made.
        float getLatticeValue(float x, float y) const override;

    private:
        const ChannelBlender* m_blender;  // not owned
        bool m_valid;
        Frustum m_frustum;
        int m_region;
        int m_imageWidth;
        int m_imageHeight;
    };

    /// Keeps nothing of the configuration but what initialize() copies from it.
    explicit ChannelBlender(PlyraControl::Configuration* configuration);
    ~ChannelBlender() override;
    ChannelBlender(const ChannelBlender&) = delete;
    ChannelBlender& operator=(const ChannelBlender&) = delete;

    /// Rebuilds the regions from the configuration's sets (in identifier order) and the canvas.
    void initialize(PlyraControl::Configuration* configuration);

    /// A new blend image of the projector; null when the identifier has no region.
    std::unique_ptr<GrayscaleImage> getImageAdapter(const PlyraProjectorUID& uid, int width, int height) const;
    /// A new blend image of a region index (valid or not).
    std::unique_ptr<GrayscaleImage> getImageAdapter(int region, int width, int height) const;

    /// A copy of the region's frustum; a default frustum for an index without one.
    Frustum getChannel(int region) const;
    /// The first region whose frustum has the same orientation and edge angles (exactly; the
    /// position and the picture size are not compared); -1 when none has.
    int getChannelIndexFromExtents(Frustum extents) const;
    /// Counts, per region, the regions with an identical frustum (itself included).
    void calculateStackHeightForRegions();

    /// Writes the region's picture as a plain-text PGM of 0..255 with the picture's axes
    /// exchanged (one line per horizontal position, the last first). A file that cannot be
    /// opened is skipped.
    void outputChannelAsPGM(const std::string& fileName, int region, int width, int height) const;

    bool isInRegion(double x, double y, int region) const override;
    bool isInRegion(int pixelIndex, int region) const override;
    /// 0 for a region without one.
    int getStackHeightFromDuplicateChannelExtent(int region) const override;

    static log4cxx::LoggerPtr log;

protected:
    void clear() override;
    virtual Point<double, 3> getEyepoint() const { return {0.0, 0.0, 0.0}; }

private:
    /// Whether the region's blend mask hides the picture position (its image below 0.5);
    /// std::out_of_range for a region without mask proxy.
    bool isBlendMasked(float x, float y, int region) const;
    bool isHeadingInRegion(const Point<double, 3>& heading, int region) const;

    std::vector<std::unique_ptr<MeshProxy>> m_forwardMapProxies;
    std::vector<Frustum> m_channels;
    std::vector<std::unique_ptr<BlendProxy>> m_blendMaskProxies;  // an entry is null for a set without mask
    std::map<int, int> m_stackHeights;
    std::map<PlyraProjectorUID, int> m_regionByUID;
};
