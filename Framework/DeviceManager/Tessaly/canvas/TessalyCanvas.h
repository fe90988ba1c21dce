#pragma once

#include "DeviceManager/Tessaly/image/ConnectedImage.h"
#include <cstdint>
#include <string>

namespace Halvane {

/// What a canvas carries; any other value counts as none of these.
enum CanvasKind : std::uint32_t { Blend = 1, Graphic = 2, Warp = 3 };

/// One canvas resource of one media-server output: a block of pixels that lives behind the
/// header of its "BlitBuffer" command, so that a flush sends the whole command from one
/// allocation. It is named "<prefix> <site>-<device>", addressed by DMX folder |site + 1000| and
/// file |device × 100 + kind|, created on the media server when first flushed (by default),
/// and shown as the output's warp map, soft-edge media or camera media, or on a graphic layer.
/// No lock of its own: one owner at a time; each media-server call takes the automation lock.
class TessalyCanvas : public ConnectedImage {
public:
    /// Throws HalvaneException "TessalyCanvas failed to create a layer in Tessaly!" when a
    /// graphic canvas on layers finds no layer.
    TessalyCanvas(std::uint32_t kind, std::int32_t siteId, std::int32_t deviceId, std::int32_t canvasWidth,
                  std::int32_t canvasHeight);
    /// Removes the graphic layer it added; the canvas resource stays in the project.
    ~TessalyCanvas() override;

    bool isShown() override;

    /// Fills the pixels with the kind's neutral content: 255 for a blend, the identity
    /// coordinates for a warp, zeros otherwise.
    void fillNeutral();
    /// Sends the command when the canvas is dirty (creating the resource first when needed);
    /// with `wait` it then waits tessalyDelaySync (three times on a virtual site). With
    /// tessalyIgnoreWriteErrors on a failed send still answers true. Leaves `dirty` set.
    bool flush(bool wait);
    /// Writes the canvas to tessalyImageDirectory as a .pgm, .ppm or .tga; nothing when the
    /// setting is empty or the file cannot be opened.
    void writeDiagnosticImage() const;

    /// The canvas name on the media server: "<prefix> <site>-<device>".
    std::string canvasName() const;

    const std::uint8_t* commandBuffer() const { return m_commandBuffer; }
    std::uint32_t commandSize() const { return m_commandSize; }
    std::uint32_t headerLength() const { return m_headerLength; }
    std::int32_t layerId() const { return m_layerId; }
    std::uint32_t kind() const { return m_kind; }
    std::int32_t dmxFolderId() const { return m_folder; }
    std::int32_t dmxFileId() const { return m_file; }
    std::int32_t cameraId() const { return m_cameraId; }
    bool onVirtualSite() const { return m_onVirtualSite; }

    /// Per kind: bytes per pixel, texture format, the output parameter it is shown in, the
    /// name prefix, the word of the diagnostic file names.
    static int bytesPerPixel(std::uint32_t kind);
    static const char* textureFormat(std::uint32_t kind);
    static const char* parameterName(std::uint32_t kind);
    static const char* namePrefix(std::uint32_t kind);
    static const char* fileWord(std::uint32_t kind);

private:
    void configureCommandBuffer();
    void ensureCanvas(bool prepare, bool create);
    bool createCanvasResource();
    void addGraphicLayer();
    bool showThroughParameter(bool show);
    bool showGraphicLayer(bool show);
    bool usesLayers() const;

    std::uint8_t* m_commandBuffer = nullptr;  // owned through releasePixels
    std::uint32_t m_commandSize = 0;
    std::uint32_t m_headerLength = 0;
    std::int32_t m_layerId = 0;
    std::uint32_t m_kind = 0;
    std::int32_t m_canvasWidth = 0;
    std::int32_t m_canvasHeight = 0;
    std::int32_t m_folder = 0;
    std::int32_t m_file = 0;
    std::int32_t m_siteId = 0;
    std::int32_t m_deviceId = 0;
    std::int32_t m_cameraId = 0;
    bool m_onVirtualSite = false;
};

}  // namespace Halvane
