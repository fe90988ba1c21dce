#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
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

/// Looks up to `n` pixels from `p` along eight directions for picture positions that the map
/// places on the screen; the nearest ones found (fewest steps) give their screen UVs' average.
/// Answers 1 when one was found (uv written) and 0 otherwise (uv untouched).
PLYRACONTROL_EXPORT float findNearestMappedChannelPoint(int n, int width, int height,
                                                        const std::shared_ptr<ScreenToChannelMap>& map,
                                                        const Point<double, 2>& p, Point<double, 2>& uv);

/// The mode blender of the custom-planar blend: its canvas is the screen's UV square, and each
/// set covers the screen UVs that its UV layout places inside its (warped) picture and its blend
/// mask leaves shown. Sets whose layouts have one name are stacked.
/// Thread rule: initialize() and blend() run on the caller's thread; the coverage queries and
/// the images' reads may run on many threads at once, but not during initialize().
class PLYRACONTROL_EXPORT CustomPlanarBlender : public RasterBlender2 {
public:
    /// One projector's blend image: the blend weight at the screen UV each pixel shows; pixels
    /// off the layout take the weight of the nearest layout edge within the extrapolation
    /// limit, else 0. Reads the blender each time; must not outlive it.
    class PLYRACONTROL_EXPORT CustomPlanarBlendImageAdapter : public NonIterativeImage {
    public:
        CustomPlanarBlendImageAdapter(const CustomPlanarBlender* blender, int region, int width, int height,
                                      int extrapolationLimit);
        ~CustomPlanarBlendImageAdapter() override;
        float getLatticeValue(float x, float y) const override;

    private:
        const CustomPlanarBlender* m_blender;
        bool m_valid;
        int m_region;
        int m_extrapolationLimit;
        int m_imageHeight;
        int m_imageWidth;
    };

    explicit CustomPlanarBlender(PlyraControl::Configuration* configuration);
    ~CustomPlanarBlender() override;

    /// Rebuilds the regions from the configuration's sets and the canvas.
    void initialize();

    /// The region's weight at screen UV (u, v).
    double getBlendUV(double u, double v, int region) const;
    /// The region's weight at a channel point of its layout: NaN for a region that does not
    /// exist, 0 off the layout.
    double getBlendXY(double x, double y, int region) const;
    std::shared_ptr<CustomPlanarScreenToChannelMap> getCustomMap(int region) const;
    /// A new image owned by the caller; null for a projector without a region.
    GrayscaleImage* getImageAdapter(const PlyraProjectorUID& uid, int width, int height) const;
    /// A new image owned by the caller; one for a region that does not exist reads 1 everywhere.
    GrayscaleImage* getImageAdapter(int region, int width, int height) const;

    bool isInRegion(double u, double v, int region) const override;
    bool isInRegion(int pixelIndex, int region) const override;
    bool supportsUndershootCompensation() const override { return false; }
    int getStackHeightFromDuplicateChannelExtent(int region) const override;

protected:
    void clear() override;

private:
    CustomPlanarBlender(const CustomPlanarBlender&) = delete;
    CustomPlanarBlender& operator=(const CustomPlanarBlender&) = delete;

    bool covers(double u, double v, int region) const;
    bool isBlendMasked(float x, float y, int region) const;
    void calculateStackHeightForRegions();

    static constexpr double BLEND_BORDER_EPSILON = 1e-6;

    PlyraControl::Configuration* m_configuration;
    std::vector<std::shared_ptr<CustomPlanarScreenToChannelMap>> m_customMaps;
    std::vector<std::unique_ptr<MeshProxy>> m_forwardMapProxies;
    std::vector<Point<int, 2>> m_resolutions;
    std::vector<std::unique_ptr<BlendProxy>> m_blendMaskProxies;
    std::map<int, int> m_stackHeights;
    std::map<PlyraProjectorUID, int> m_regionByUID;
};
