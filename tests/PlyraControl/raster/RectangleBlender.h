#pragma once

#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/raster/BlendPixel.h"
#include "PlyraControl/raster/BlendPixelTile.h"
#include "PlyraControl/raster/RasterBlender2.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace RasterTest {

/// A region of the test blender: a rectangle of the canvas in fractions, left and top edges
/// included, and the number of projectors stacked on it.
struct Rect {
    double left = 0.0;
    double top = 0.0;
    double right = 1.0;
    double bottom = 1.0;
    int stackHeight = 1;
};

/// A mode blender of rectangular regions, as the real mode blenders fill the engine: it sets the
/// regions up, then initialises the canvas. Pixel (u, v) is the canvas sample at (u / width,
/// v / height), as the mode blenders take it and as the engine's doubling (pixel 2u of the doubled
/// canvas lies on the old pixel u) and its readout (pixel u is read at canvas position u) assume.
class RectangleBlender : public RasterBlender2 {
public:
    explicit RectangleBlender(std::vector<Rect> regions, double aspectRatio = 1.0,
                              std::uint64_t memoryLimit = PlyraControl::Configuration::kBlendPixelMemoryLimit,
                              int stackHeightOverride = kUserStackHeightOverrideDisabled)
        : m_regions(std::move(regions)), m_aspectRatio(aspectRatio) {
        m_memoryLimit = memoryLimit;
        m_override = stackHeightOverride;
        setUp();
    }

    /// The mode blender's own initialisation: drops the canvas, counts the regions, copies the
    /// settings and builds the canvas.
    void setUp() {
        clear();
        m_numRegions = static_cast<int>(m_regions.size());
        setBlendPixelMemoryLimit(m_memoryLimit);
        setUserStackHeightOverride(m_override);
        initialize();
    }

    bool isInRegion(double x, double y, int region) const override {
        const Rect& r = m_regions[static_cast<std::size_t>(region)];
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }
    bool isInRegion(int pixelIndex, int region) const override {
        const int width = getHorizResolution();
        const int u = pixelIndex % width;
        const int v = pixelIndex / width;
        return isInRegion(static_cast<double>(u) / width, static_cast<double>(v) / getVertResolution(), region);
    }
    int getStackHeightFromDuplicateChannelExtent(int region) const override {
        return m_regions[static_cast<std::size_t>(region)].stackHeight;
    }
    void postAveragingStep(int u, int v, BlendPixel* averaged) override {
        if (m_postAveraging)
            m_postAveraging(u, v, averaged);
    }

    /// With this set the passes average every pixel into its tile before any takes the average
    /// over, as for a hook that reads other pixels; otherwise they read one side and write the other.
    bool m_averageInTiles = false;
    bool averagingReadsTheCanvas() const override { return m_averageInTiles; }

    /// Replaces the regions without building the canvas again (the same count, or any count
    /// when setUp follows).
    void setRegions(std::vector<Rect> regions) { m_regions = std::move(regions); }
    /// Takes effect with the next setUp.
    void setAspectRatio(double aspectRatio) { m_aspectRatio = aspectRatio; }

    /// Drops the canvas as the mode blender's clear does.
    void clearCanvas() { clear(); }

    /// Called from the averaging workers for every averaged pixel (it may change only that one).
    std::function<void(int, int, BlendPixel*)> m_postAveraging;
    /// What getWorkingMemorySize answers; 0 asks the process.
    std::uint64_t m_workingSet = 0;

    using RasterBlender2::calcPixelMapLocation;
    using RasterBlender2::doubleResolution;
    using RasterBlender2::getPixel;
    using RasterBlender2::getTileArray;
    double calculateAspectRatio() const override { return m_aspectRatio; }
    std::uint64_t getWorkingMemorySize() override {
        return m_workingSet ? m_workingSet : RasterBlender2::getWorkingMemorySize();
    }

private:
    std::vector<Rect> m_regions;
    double m_aspectRatio;
    std::uint64_t m_memoryLimit;
    int m_override;
};

}  // namespace RasterTest
