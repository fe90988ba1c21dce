#pragma once

#include "DeviceManager/Tessaly/canvas/TessalyCanvas.h"
#include "DeviceManager/Tessaly/device/OutputNames.h"
#include "Devices/GeometryInterfaces.h"
#include <memory>

class GrayscaleImage;

namespace Halvane {

/// The one blend of a media-server output: the blend, uniformity, mask and screen-mask images
/// multiplied, dithered to one byte per pixel with the gamma tessalyBlendGamma into the output's
/// blend canvas, sent and shown. Location 1 is the blend, any other hides it. The other
/// operations only log that they are not implemented. One caller at a time; the canvas takes
/// the automation lock for each media-server call.
class TessalyBlendingInterface : public BlendingInterface {
public:
    /// The blend canvas is made for the output's tag and size; `device` owns the interface.
    TessalyBlendingInterface(Device* device, const OutputDimensions& dimensions);
    ~TessalyBlendingInterface() override;

    void nameBlend(int location, const std::wstring& name) override;
    void nameUniformity(int location, std::wstring name) override;
    /// Dithers the blends into the canvas, sends it and shows it whatever the send answered.
    /// With tessalyIgnoreWriteErrors off, a canvas that was not sent is not shown and throws
    /// DeviceException.
    void saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                   BlendProxy* uniformity) override;
    void saveUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                        BlendProxy* uniformity) override;
    void deleteBlend(int location) override;
    void deleteUniformity(int location) override;
    void previewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                      BlendProxy* uniformity) override;
    void previewUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                           BlendProxy* uniformity) override;
    void showBlend() override;
    void showUniformity() override;
    /// 1 shows the canvas, anything else hides it.
    void selectBlend(int location) override;
    void selectUniformity(int location) override;
    /// 1 while the canvas is shown, else -2.
    int getBlendLocation() override;
    int getUniformityLocation() override;

    TessalyCanvas& canvas() { return *m_canvas; }

private:
    TessalyDmxTag m_tag;
    std::unique_ptr<TessalyCanvas> m_canvas;
};

/// Floyd-Steinberg dithering of `image` (values 0 to 1, raised to 1 / gamma) into one byte
/// per pixel, at most width x height of them, rows of `stride` bytes. Two error lines only.
void ditherBlendImage(const GrayscaleImage& image, double gamma, std::uint8_t* pixels, std::uint32_t width,
                      std::uint32_t height, std::uint32_t stride);

}  // namespace Halvane
