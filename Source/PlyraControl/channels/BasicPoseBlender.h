#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/ProjectorCentricScreenToChannelMap.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "PlyraControl/raster/RasterBlender2.h"
#include "Common/Point.h"
#include "Devices/Images.h"
#include <map>
#include <memory>
#include <vector>

class BlendProxy;
class MeshProxy;
namespace PlyraControl {
class Configuration;
}

/// The mode blender of the projector-centric (pose) blend: its canvas is the screen's UV
/// space, and each set covers the screen points its projector lights, as its projection model
/// and the screen say (hidden points left out unless the configuration ignores occlusions),
/// moved by its warp and cut by its blend mask. Projectors with equal poses are stacked.
/// Thread rule: initialize() and blend() run on the caller's thread; the coverage queries and
/// the images' reads may run on many threads at once, but not during initialize().
class PLYRACONTROL_EXPORT BasicPoseBlender : public RasterBlender2 {
public:
    /// One projector's blend image: the weight at the screen point each picture position lights;
    /// positions that miss the screen take the weight of the nearest screen edge within the
    /// extrapolation limit, else 0. Must not outlive the blender.
    class PLYRACONTROL_EXPORT BasicPoseBlendImageAdapter : public NonIterativeImage {
    public:
        BasicPoseBlendImageAdapter(const BasicPoseBlender* blender, int region, int width, int height,
                                   int extrapolationLimit);
        ~BasicPoseBlendImageAdapter() override;
        float getLatticeValue(float x, float y) const override;

    private:
        const BasicPoseBlender* m_blender;
        int m_region;
        int m_imageWidth;
        int m_imageHeight;
        int m_extrapolationLimit;
        bool m_valid;
    };

    /// Initialises at once: HalvaneException "screen geometry cannot be null" or "projection
    /// model cannot be null" when there are sets but no screen, or a set's blend holds no model.
    explicit BasicPoseBlender(PlyraControl::Configuration* configuration);
    ~BasicPoseBlender() override;

    void initialize();

    /// A new image owned by the caller; null for a projector without a region.
    GrayscaleImage* getImageAdapter(const PlyraProjectorUID& uid, int width, int height) const;
    /// A new image owned by the caller; one for a region that does not exist reads 1 everywhere.
    GrayscaleImage* getImageAdapter(int region, int width, int height) const;
    std::shared_ptr<ProjectorCentricScreenToChannelMap> getPoseMap(int region) const;
    /// The region's weight at screen UV (u, v).
    double getBlendByUV(double u, double v, int region) const;

    bool isInRegion(double u, double v, int region) const override;
    bool isInRegion(int pixelIndex, int region) const override;
    bool supportsUndershootCompensation() const override { return false; }
    int getStackHeightFromDuplicateChannelExtent(int region) const override;
    /// The screen's UV aspect ratio; 1 without a screen.
    double calculateAspectRatio() const override;

protected:
    void clear() override;
    void getPosition(int index, Point<int, 2>& pixel, Point<double, 2>& uv) const;
    bool isBlendMasked(float x, float y, int region) const;

private:
    BasicPoseBlender(const BasicPoseBlender&) = delete;
    BasicPoseBlender& operator=(const BasicPoseBlender&) = delete;

    void calculateStackHeightForRegions();

    std::map<PlyraProjectorUID, int> m_regionByUID;
    PlyraControl::Configuration* m_configuration;
    std::vector<Point<int, 2>> m_resolutions;
    std::vector<std::unique_ptr<MeshProxy>> m_forwardMapProxies;
    std::vector<std::unique_ptr<BlendProxy>> m_blendMaskProxies;
    std::vector<std::shared_ptr<ProjectorCentricScreenToChannelMap>> m_poseMaps;
    std::vector<Viewport> m_viewports;
    std::map<int, int> m_stackHeights;
};
