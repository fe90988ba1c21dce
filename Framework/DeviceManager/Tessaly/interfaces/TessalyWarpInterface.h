#pragma once

#include "DeviceManager/Tessaly/canvas/TessalyCanvas.h"
#include "DeviceManager/Tessaly/device/OutputNames.h"
#include "Devices/GeometryInterfaces.h"
#include <memory>
#include <utility>
#include <vector>

namespace Halvane::Transforms {
class VectorField;
}

namespace Halvane {

/// The one warp of a media-server output: the mesh's output-to-input map sampled at every
/// pixel centre into the output's warp canvas (two floats per pixel, the source position over
/// the output's size; 31000 for a pixel with no source), sent and shown. Location 1 is the warp,
/// any other hides it. The other operations only log that they are not implemented. One caller
/// at a time; the canvas takes the automation lock for each media-server call.
class TessalyWarpInterface : public WarpInterface {
public:
    /// The warp canvas is made for the output's tag and size; `device` owns the interface.
    TessalyWarpInterface(Device* device, const OutputDimensions& dimensions);
    ~TessalyWarpInterface() override;

    int previewWarp(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                    BlendProxy* uniformity) override;
    /// Samples the mesh into the canvas and flushes it. With tessalyIgnoreWriteErrors off, a
    /// canvas that was not sent throws DeviceException.
    int saveWarp(int location, MeshProxy* mesh, bool flag) override;
    /// Sends the canvas when it changed and shows it once sent; 0.
    int flushWarp() override;
    void evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback message, int job,
                      const std::atomic<int>* currentJob) override;
    void showWarp() override;
    void nameWarp(int location, const std::wstring& name) override;
    void deleteWarp(int location) override;
    int previewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                   int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                   BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                   BlackLevelProxy* blackLevel = nullptr) override;
    /// The blend through the device's blending interface (when it has one), then the warp.
    int saveAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation, int uniformityLocation,
                int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                BlendProxy* uniformity, BlackLevelProxy* blackLevel = nullptr) override;
    int getHorizontalPreFilter() override;
    void setHorizontalPreFilter(unsigned value) override;
    int getVerticalPreFilter() override;
    void setVerticalPreFilter(unsigned value) override;
    int getLatency() override;
    void setLatency(unsigned value) override;
    /// 1 while the canvas is shown, else -2.
    int getWarpLocation() override;
    /// 1 shows the canvas, anything else hides it.
    void selectWarp(unsigned location) override;
    int getMapControl() override;
    void setMapControl(unsigned value) override;
    int getSharpness() override;
    void setSharpness(unsigned value) override;
    bool doesPlyraSupportCurrentWarpFormat() override;
    std::wstring getWarpXmlFromProjector(int location) override;
    std::wstring getBlendXmlFromProjector(int location) override;
    /// (1, 1).
    std::pair<int, int> getWarpMemLocRange() override;
    /// (-2 "Off"), (1 "Pixel Warp").
    const std::vector<TestPatternItem>& getWarpNamesAndLocations() override;
    /// (-2 "Off"), (1 "Softedge").
    const std::vector<TestPatternItem>& getBlendNamesAndLocations() override;

    TessalyCanvas& canvas() { return *m_canvas; }

private:
    /// Whether a changed canvas was sent; true when nothing had changed.
    bool flushCanvas();

    std::vector<TestPatternItem> m_warps;
    std::vector<TestPatternItem> m_blends;
    TessalyDmxTag m_tag;
    std::unique_ptr<TessalyCanvas> m_canvas;
};

/// The warp map of `field` into a canvas of width x height pixels of two floats each (rows of
/// `stride` bytes), rows in parallel.
void sampleWarpMap(const Transforms::VectorField& field, std::uint8_t* pixels, std::uint32_t width,
                   std::uint32_t height, std::uint32_t stride);

/// The value a warp pixel with no source carries, in both halves.
constexpr float noSourceMarker = 31000.0f;

}  // namespace Halvane
