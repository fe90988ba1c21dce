#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/PlanarBlendPosition.h"
#include "PlyraControl/projector/PlyraProjectorUID.h"
#include "PlyraControl/raster/RasterBlender2.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "Common/Point.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include <log4cxx/logger.h>
#include <map>
#include <memory>
#include <vector>

namespace PlyraControl {
class Configuration;
}

/// The mode blender of the two wallpaper modes: every set has a rectangular cell on a common
/// canvas (its blend's planar position); a set covers the canvas points of its cell that its warp
/// sends into the projector's raster and its blend mask does not hide. Sets with the same cell
/// (within 1e-4) form a stack. Along the outer edges of the wall a band as wide as the
/// configuration's undershoot compensation counts as covered where the nearest point on the
/// band's inner edge is.
///
/// Threads: initialize() runs on the owner's thread and reads the configuration; during the
/// engine's parallel loops the coverage queries only read the blender and its proxies (the
/// configuration's undershoot settings are copied by initialize()). The images read the canvas
/// from any thread once blend() has returned, while no initialize() or blend() runs.
class PLYRACONTROL_EXPORT PlanarBlender : public RasterBlender2 {
public:
    /// How far below 0 a warped position may fall and still be inside the projector's raster.
    static constexpr double BLEND_BORDER_EPSILON = 1e-05;

    /// The blend image of one region: lattice (0, 0) samples the top-left corner of the cell,
    /// (width, height) its bottom-right corner. It points to its blender and must not outlive it.
    class PLYRACONTROL_EXPORT PlanarBlendImageAdapter : public NonIterativeImage, public PlyraControl::ILatticeBatch {
    public:
        PlanarBlendImageAdapter(const PlanarBlender* blender, int region, int width, int height);
        ~PlanarBlendImageAdapter() override;
        /// 1.0 everywhere for a region the blender does not have.
        float getLatticeValue(float x, float y) const override;
        void getLatticeValues(const Point<float, 2>* points, int count, float* values) const override;

    private:
        const PlanarBlender* m_blender;  // not owned
        bool m_valid;
        int m_region;
        int m_width;
        int m_height;
        double m_inverseWidth;
        double m_inverseHeight;
    };

    /// Keeps the configuration (borrowed; it must outlive the blender) and initialises.
    explicit PlanarBlender(PlyraControl::Configuration* configuration);
    ~PlanarBlender() override;

    /// Rebuilds the regions from the configuration's sets (in identifier order) and the canvas.
    void initialize();

    /// A new blend image of the projector; null when the identifier has no region.
    std::unique_ptr<GrayscaleImage> getImageAdapter(const PlyraProjectorUID& uid, int width, int height) const;
    /// A new blend image of a region index (valid or not).
    std::unique_ptr<GrayscaleImage> getImageAdapter(int region, int width, int height) const;

    /// The region's weight at a position in its own cell (0..1 across the cell); 1.0 for a
    /// region the blender does not have.
    double getBlendLocal(double x, double y, int region) const;

    /// The undershoot band widths as fractions of the canvas, from the configuration as it is now:
    /// 0 when compensation is off or the canvas has no width (height).
    double getHorizBlendUndershootPct() const;
    double getVertBlendUndershootPct() const;

    /// The canvas size in projector pixels: per set, the pixels of the part of its cell that no
    /// set earlier in left-to-right (top-to-bottom) order covers. True, also without sets (0 x 0);
    /// false, with 0 x 0, only for a null configuration.
    static bool getCanvasWidthAndHeight(PlyraControl::Configuration* configuration, int& width, int& height);
    /// Whether value lies between a and b inclusive, in either order.
    static bool inBetweenEq(double value, double a, double b);

    bool isInRegion(double x, double y, int region) const override;
    bool isInRegion(int pixelIndex, int region) const override;
    bool isInUndershootRegion(int pixelIndex, int region) const override;
    bool supportsUndershootCompensation() const override { return true; }
    /// The union of all cells; false, extent untouched, without regions.
    bool getPlanarBlendExtent(PlanarBlendPosition& extent) const override;
    int getStackHeightFromDuplicateChannelExtent(int region) const override;

    static log4cxx::LoggerPtr log;

protected:
    void clear() override;
    /// Canvas width over height; 1.0, with a warning, when the size cannot be determined.
    double calculateAspectRatio() const override;

private:
    /// Whether the region's blend mask hides the projector position (its image below 0.5).
    bool isBlendMasked(float x, float y, int region) const;
    /// The canvas pixel of a pixel index.
    Point<double, 2> getPosition(int pixelIndex) const;
    void calculateStackHeightForRegions();
    /// The undershoot fraction of one axis for a canvas size.
    double undershootPct(int canvasSize) const;

    std::vector<PlanarBlendPosition> m_planarBlendPositions;
    std::map<PlyraProjectorUID, int> m_regionByUID;
    std::vector<Point<int, 2>> m_resolutions;
    std::vector<std::unique_ptr<MeshProxy>> m_forwardMapProxies;
    std::vector<std::unique_ptr<BlendProxy>> m_blendMaskProxies;  // an entry is null for a set without mask
    PlyraControl::Configuration* m_configuration;                 // not owned
    std::map<int, int> m_stackHeight;
    // Copied by initialize(), so that the parallel coverage queries read no configuration member.
    double m_horizUndershootPct = 0.0;
    double m_vertUndershootPct = 0.0;
};
