/*
 * Keeps a canvas's pixels directly behind a prepared command header, so that one call sends both
 * to the media server. The constructor derives the resource's address, builds the buffer, fills it
 * with neutral content and creates the resource, unless a lazy setting leaves that to the first
 * flush. After that, sendFunction leads to flush, and showFunction to either the output's
 * parameter or the graphic layer. A flush does nothing unless `dirty` is set, and it leaves
 * clearing the flag to its caller.
 */
#include "DeviceManager/Tessaly/canvas/TessalyCanvas.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/binding/TsyQueries.h"
#include "DeviceManager/Tessaly/canvas/BigEndianWriter.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace Halvane {

using namespace TessalySettings;

namespace {

void sleepMilliseconds(int milliseconds) {
    if (milliseconds > 0)
        TSY::sleepFor(std::chrono::milliseconds(milliseconds));
}

int clampByte(long long value) {
    return static_cast<int>(std::clamp(value, 0LL, 255LL));
}

}  // namespace

// Must agree with textureFormat: a warp pixel is two 32-bit floats, a blend pixel one byte. The
// stride, the allocation and the pixel loops below all rest on these sizes.
int TessalyCanvas::bytesPerPixel(std::uint32_t kind) {
    switch (kind) {
    case Blend: return 1;
    case Warp: return 8;
    default: return 4;
    }
}

const char* TessalyCanvas::textureFormat(std::uint32_t kind) {
    switch (kind) {
    case Blend: return "X8";
    case Warp: return "G32R32F";
    default: return "B8G8R8A8";
    }
}

const char* TessalyCanvas::parameterName(std::uint32_t kind) {
    switch (kind) {
    case Blend: return "SE Media";
    case Graphic: return "Camera";
    case Warp: return "PW Map";
    default: return "Unknown";
    }
}

const char* TessalyCanvas::namePrefix(std::uint32_t kind) {
    switch (kind) {
    case Blend: return "_Quillon_Blend_";
    case Graphic: return "_Quillon_Graphic_";
    case Warp: return "_Quillon_Warp_";
    default: return "_Quillon_Mystery_";
    }
}

const char* TessalyCanvas::fileWord(std::uint32_t kind) {
    switch (kind) {
    case Blend: return "Blend";
    case Graphic: return "Graphic";
    case Warp: return "Warp";
    default: return "Unknown";
    }
}

// Site 3, device 12 and a warp give folder 1003 and file 1203. The kind in the last digits keeps
// the three canvases of one output apart. The sums are made in 64 bits before the absolute value
// is taken, and negative sizes become 0.
TessalyCanvas::TessalyCanvas(std::uint32_t kind, std::int32_t siteId, std::int32_t deviceId, std::int32_t canvasWidth,
                             std::int32_t canvasHeight)
    : m_kind(kind), m_canvasWidth(std::max(canvasWidth, 0)), m_canvasHeight(std::max(canvasHeight, 0)),
      m_folder(static_cast<std::int32_t>(std::llabs(static_cast<long long>(siteId) + 1000))),
      m_file(static_cast<std::int32_t>(std::llabs(static_cast<long long>(deviceId) * 100 + kind))), m_siteId(siteId),
      m_deviceId(deviceId) {
    m_cameraId = TSY::cameraForOutput(siteId, deviceId);
    m_onVirtualSite = TSY::siteTypeContains(siteId, L"VIRTUAL");
    configureCommandBuffer();
    // Set before ensureCanvas, which sends the neutral pixels to a newly created resource only
    // when the canvas is dirty.
    dirty = true;
    fillNeutral();
    // A graphic canvas on layers is not created lazily, because addGraphicLayer assigns the
    // resource to the new layer right afterwards.
    bool lazy = false;
    if (kind == Blend || kind == Warp)
        lazy = tessalyLazyWarpBlend();
    else if (kind == Graphic)
        lazy = tessalyUseLayers() ? false : tessalyLazyGraphic();
    ensureCanvas(true, !lazy);
    if (kind == Graphic && tessalyUseLayers())
        addGraphicLayer();
}

TessalyCanvas::~TessalyCanvas() {
    if (m_layerId != 0)
        TSY::RemoveGraphicLayer(m_siteId, m_layerId);
    // Frees the whole command through releasePixels; m_commandBuffer points to the same allocation
    // and is therefore only cleared.
    freePixels();
    m_commandBuffer = nullptr;
}

bool TessalyCanvas::usesLayers() const {
    return m_kind == Graphic && tessalyUseLayers();
}

std::string TessalyCanvas::canvasName() const {
    return std::string(namePrefix(m_kind)) + " " + std::to_string(m_siteId) + "-" + std::to_string(m_deviceId);
}

// Drops the old buffer and zeroes the sizes first, so that the early return leaves an empty canvas
// whose null command flush will not send.
void TessalyCanvas::configureCommandBuffer() {
    const std::uint64_t pixelStride = std::uint64_t(bytesPerPixel(m_kind)) * std::uint64_t(m_canvasWidth);
    freePixels();
    m_commandBuffer = nullptr;
    m_commandSize = 0;
    m_headerLength = 0;
    width = height = stride = 0;

    // The header: length, 1, the command name, the texture format, width, height, two zeros,
    // the stride. Sizes in 64 bits: a canvas whose command would not fit the command's 32-bit
    // length (nor the library's length argument) holds no pixels and sends nothing.
    BigEndianWriter head;
    // Placeholder for the total length, which is known only once the header is complete; putU32
    // fills it in below.
    head.writeU32(0);
    head.writeU16(1);
    head.writeU16(10);
    head.writeCharacters("BlitBuffer", 10);
    head.writeString(textureFormat(m_kind));
    head.writeU32(static_cast<std::uint32_t>(m_canvasWidth));
    head.writeU32(static_cast<std::uint32_t>(m_canvasHeight));
    head.writeU32(0);
    head.writeU32(0);
    // Capped only so that the cast cannot wrap; a stride this large is refused two lines further
    // down.
    head.writeU32(static_cast<std::uint32_t>(std::min<std::uint64_t>(pixelStride, 0xFFFFFFFFu)));
    // For a graphic canvas of 1920 x 1080 the header takes 48 bytes and the stride is 7680, so the
    // total is 8294448.
    const std::uint64_t total = std::uint64_t(head.size()) + pixelStride * std::uint64_t(m_canvasHeight);
    // The stride is tested as well because the product could wrap for a larger one. With a stride
    // below 2^32 and a height below 2^31 it stays within 64 bits.
    if (pixelStride > 0xFFFFFFFFu || total > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        return;
    head.putU32(0, static_cast<std::uint32_t>(total));

    m_commandBuffer = new std::uint8_t[total]();
    std::memcpy(m_commandBuffer, head.data(), head.size());
    m_commandSize = static_cast<std::uint32_t>(total);
    m_headerLength = head.size();
    pixels = m_commandBuffer + m_headerLength;
    const std::uint32_t headerLength = m_headerLength;
    // `pixels` points into the allocation, so the deleter steps back over the header to the
    // address that new[] returned. The length is captured by value and stays right whatever
    // m_headerLength holds later.
    releasePixels = [headerLength](std::uint8_t* rows) { delete[](rows - headerLength); };
    width = static_cast<std::uint32_t>(m_canvasWidth);
    height = static_cast<std::uint32_t>(m_canvasHeight);
    stride = static_cast<std::uint32_t>(pixelStride);
    // These function objects hold a bare `this`, so they may be called only while the canvas
    // lives. The way of showing is chosen once here, whereas isShown reads the layer setting at
    // each call.
    sendFunction = [this](ConnectedImage&, bool wait) { return flush(wait); };
    if (usesLayers())
        showFunction = [this](bool show, bool) { return showGraphicLayer(show); };
    else
        showFunction = [this](bool show, bool) { return showThroughParameter(show); };
}

void TessalyCanvas::fillNeutral() {
    if (!pixels)
        return;
    if (m_kind == Blend) {
        std::memset(pixels, 255, std::size_t(stride) * height);
    } else if (m_kind == Warp) {
        for (std::uint32_t y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<float*>(pixels + std::size_t(stride) * y);
            // Coordinates run from 0 up to but not including 1: a width of 4 gives 0, 0.25, 0.5
            // and 0.75.
            const float v = float(y) / float(height);
            for (std::uint32_t x = 0; x < width; ++x) {
                const float u = float(x) / float(width);
                // A warp's header is 47 bytes long, so the floats behind it are not aligned and
                // are copied bytewise.
                std::memcpy(row + 2 * x, &u, sizeof u);
                std::memcpy(row + 2 * x + 1, &v, sizeof v);
            }
        }
    } else {
        std::memset(pixels, 0, std::size_t(stride) * height);
    }
}

// With `prepare`, an existing resource is made ready for updates and a new one receives the
// current pixels. flush passes false, since it sends the pixels itself; this also keeps a creation
// inside a flush from calling flush again.
void TessalyCanvas::ensureCanvas(bool prepare, bool create) {
    // A resource reported as not consistent can still count as existing, if the setting allows it
    // and the query left no error. The error is read directly after the query it belongs to.
    const bool exists =
        TSY::GetResourceIsConsistentById(m_folder, m_file) || (tessalyAllowInconsistent() && TSY::lastError() == 0);
    if (exists) {
        if (prepare) {
            if (tessalyUpdateSingleSite())
                TSY::SetCanvasUpdateForSingleSite(m_folder, m_file, m_siteId);
            if (tessalyPrepForWriting())
                TSY::SetResourceMutantStateByDmxId(m_folder, m_file, true);
        }
        return;
    }
    if (!create)
        return;
    createCanvasResource();
    if (prepare && dirty && sendFunction) {
        sendFunction(*this, false);
        // flush leaves the flag set, so it is cleared here.
        dirty = false;
    }
}

// A template creation already receives the folder path and the resolution; the plain way creates
// by name, then sets the resolution and moves the canvas into its folder. Once the canvas exists,
// a failed step only turns the result false. The later steps still run, because each call stands
// to the left of its &&.
bool TessalyCanvas::createCanvasResource() {
    const std::string name = canvasName();
    TSY::ensureOutputFolders(m_siteId, m_deviceId);
    const std::string folderPath = TSY::outputFolderPath(m_siteId, m_deviceId);
    const bool autoSpread = TSY::GetIsAutoSpreadEnabled();
    bool fromTemplate = false;
    if (tessalyCreateFromTemplate())
        fromTemplate = TSY::CreateCanvasByPathFromTemplate(folderPath.c_str(), name.c_str(), "", true, m_canvasWidth,
                                                           m_canvasHeight, true, m_folder, m_file);
    if (!fromTemplate) {
        bool created = false;
        bool blockedBound = false;
        {
            // The lock covers only the look at the function table and is released before the
            // creation calls.
            std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
            blockedBound = TSY::functions().AutoCreateCanvasWithNameBlocked != nullptr;
        }
        if (tessalyCreateBlocked() && blockedBound)
            created = TSY::CreateCanvasWithNameBlocked(true, m_folder, m_file, name.c_str());
        // Also the fallback when the blocked variant was tried and failed.
        if (!created && !TSY::CreateCanvasWithName(true, m_folder, m_file, name.c_str()))
            return false;
    }
    bool result = true;
    if (tessalyUpdateSingleSite())
        result = TSY::SetCanvasUpdateForSingleSite(m_folder, m_file, m_siteId) && result;
    sleepMilliseconds(tessalyDelayBeforeRes());
    if (!fromTemplate)
        result = TSY::SetCanvasResolutionByDmxId(m_folder, m_file, m_canvasWidth, m_canvasHeight) && result;
    sleepMilliseconds(tessalyDelayAfterRes());
    if (m_kind == Warp) {
        result = TSY::SetCanvasTextureFormatByDmxId(m_folder, m_file, 1) && result;
        sleepMilliseconds(tessalyDelayAfterTexture());
    }
    // The wrappers below wait tessalyDelayCanvasConfig holding the automation lock.
    result = TSY::SetMediaAnisotropicFilteringById(m_folder, m_file, m_kind != Warp) && result;
    if (tessalyPrepForWriting())
        result = TSY::SetResourceMutantStateByDmxId(m_folder, m_file, true) && result;
    if (!fromTemplate) {
        TSY::ensureOutputFolders(m_siteId, m_deviceId);
        result = TSY::MoveContentToFolder(name.c_str(), folderPath.c_str()) && result;
    }
    if (autoSpread)
        result = TSY::SpreadToSiteById(m_folder, m_file, m_siteId) && result;
    return result;
}

// The resource's mutant state is switched off before the wait when the canvas is persisted to
// disk. Otherwise it is switched off after the wait, and only for a blend or a warp; a graphic
// canvas keeps it.
bool TessalyCanvas::flush(bool wait) {
    if (!dirty)
        return false;
    if (tessalyWriteBeforeSend())
        writeDiagnosticImage();
    ensureCanvas(false, true);
    const bool sent = m_commandBuffer && TSY::ExecuteCanvasBinaryCmdByDmxId(m_folder, m_file, m_commandBuffer,
                                                                            std::int32_t(m_commandSize), true);
    // A setting of 100 means 100 ms, or 300 ms on a virtual site.
    const int sync = tessalyDelaySync() * (m_onVirtualSite ? 3 : 1);
    if (tessalyPersistToDisk()) {
        TSY::SetResourceMutantStateByDmxId(m_folder, m_file, false);
        if (wait)
            sleepMilliseconds(sync);
    } else {
        if (wait)
            sleepMilliseconds(sync);
        if (m_kind == Blend || m_kind == Warp)
            TSY::SetResourceMutantStateByDmxId(m_folder, m_file, false);
    }
    // With write errors ignored a failed send still counts as done; the wrapper's warning says it failed.
    return tessalyIgnoreWriteErrors() ? true : sent;
}

bool TessalyCanvas::showThroughParameter(bool show) {
    const char* parameter = parameterName(m_kind);
    const bool warpOrBlend = m_kind == Blend || m_kind == Warp;
    if (show) {
        const bool assigned = TSY::AssignMediaToParam(m_siteId, m_deviceId, m_folder, m_file, parameter);
        if (warpOrBlend && !tessalyActiveConnect()) {
            // Runs even when the assignment failed; the two results are combined only afterwards.
            const bool cleared = TSY::ClearActiveParam(m_siteId, m_deviceId, parameter);
            return assigned && cleared;
        }
        return assigned;
    }
    // Hiding by identity leaves the media assigned and overwrites its pixels with neutral content.
    // The former picture is lost, so the pixels must be filled again before the canvas can show
    // it.
    if (warpOrBlend && tessalyIdentityDisconnect()) {
        dirty = true;
        fillNeutral();
        if (!sendFunction)
            return false;
        const bool sent = sendFunction(*this, false);
        dirty = false;
        return sent;
    }
    return TSY::ResetParam(m_siteId, m_deviceId, parameter);
}

// On layers the answer is false even while the layer is in a render pass.
bool TessalyCanvas::isShown() {
    if (usesLayers())
        return false;
    return TSY::paramHasMedia(m_siteId, m_deviceId, parameterName(m_kind), m_folder, m_file);
}

void TessalyCanvas::addGraphicLayer() {
    // Must be read before the layer is added, as the search below recognises the new layer by a
    // change of this value.
    const std::int32_t before = TSY::lastVideoDevice(m_siteId);
    m_layerId = TSY::AddGraphicLayer(m_siteId);
    // When no id comes back, the last video device is polled up to ten times. If it was 7 before
    // and becomes 8, then 8 is taken as the layer.
    for (int attempt = 0; m_layerId == 0 && attempt < 10; ++attempt) {
        sleepMilliseconds(tessalyDelayFindLayer());
        const std::int32_t found = TSY::lastVideoDevice(m_siteId);
        if (found != before)
            m_layerId = found;
    }
    if (m_layerId == 0)
        throw HalvaneException(L"TessalyCanvas failed to create a layer in Tessaly!");
    // Keeps the new layer out of the render pass until showGraphicLayer puts it there.
    TSY::ClearRenderLayerInPass(m_siteId, m_layerId);
    TSY::AssignMediaToParam(m_siteId, m_layerId, m_folder, m_file, "Media");
    const std::string layerName =
        std::string(namePrefix(m_kind)) + " for [" + std::to_string(m_siteId) + "," + std::to_string(m_deviceId) + "]";
    TSY::SetDeviceName(m_siteId, m_layerId, layerName.c_str());
}

bool TessalyCanvas::showGraphicLayer(bool show) {
    if (!show) {
        const bool cleared = TSY::ClearRenderLayerInPass(m_siteId, m_layerId);
        const bool reset = TSY::ResetParam(m_siteId, m_deviceId, parameterName(m_kind));
        return cleared && reset;
    }
    if (m_layerId == 0)
        return true;
    // Taken out first because the pass chosen below can differ from the earlier one.
    TSY::ClearRenderLayerInPass(m_siteId, m_layerId);
    std::int32_t pass = m_deviceId;
    // When this canvas is the media of the output's warp or soft-edge parameter, the layer goes
    // into the camera's pass and the camera's offsets and roll are countered. An "X Offset" of 0.2
    // becomes an "X Pos" of -0.2. Otherwise the layer goes into the output's own pass with its
    // position and angle reset.
    if (TSY::paramHasMedia(m_siteId, m_deviceId, "PW Map", m_folder, m_file) ||
        TSY::paramHasMedia(m_siteId, m_deviceId, "SE Media", m_folder, m_file)) {
        const std::pair<const char*, const char*> moves[] = {
            {"X Offset", "X Pos"}, {"Y Offset", "Y Pos"}, {"Z Roll", "Z Angle"}};
        for (const auto& [cameraParameter, layerParameter] : moves) {
            const double value = TSY::GetParam(m_siteId, m_cameraId, cameraParameter);
            if (value != 0.0)
                TSY::SetParamDouble(m_siteId, m_layerId, layerParameter, -value);
        }
        pass = m_cameraId;
    } else {
        for (const char* layerParameter : {"X Pos", "Y Pos", "Z Angle"})
            TSY::ResetParam(m_siteId, m_layerId, layerParameter);
    }
    TSY::SetRenderLayerInPass(m_siteId, m_layerId, pass, true);
    return true;
}

void TessalyCanvas::writeDiagnosticImage() const {
    const std::wstring directory = tessalyImageDirectory()();
    if (directory.empty() || !pixels)
        return;
    const char* extension = m_kind == Blend ? ".pgm" : m_kind == Warp ? ".ppm" : ".tga";
    // The directory is a bare prefix: the file name follows it with no separator added.
    const std::string path = Common::wideToUtf8(directory) + "Canvas_" + fileWord(m_kind) + "_" +
                             std::to_string(m_folder) + "_" + std::to_string(m_file) + extension;
    if (m_kind == Blend || m_kind == Warp) {
        std::ofstream file(path);
        if (!file)
            return;
        file << (m_kind == Blend ? "P2" : "P3") << "\n"
             << std::to_string(width) << " " << std::to_string(height) << "\n255\n";
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = pixels + std::size_t(stride) * y;
            std::string line;
            for (std::uint32_t x = 0; x < width; ++x) {
                if (m_kind == Blend) {
                    line += std::to_string(row[x]) + " ";
                    continue;
                }
                float u = 0, v = 0;
                std::memcpy(&u, row + 8 * x, sizeof u);
                std::memcpy(&v, row + 8 * x + 4, sizeof v);
                // Converting NaN or an out-of-range value to an integer is undefined, so
                // non-finite values become 0 and the rest are limited first.
                const auto truncated = [](float value) {
                    const double scaled = double(value) * 255.0;
                    return std::isfinite(scaled) ? static_cast<long long>(std::clamp(scaled, -1e15, 1e15)) : 0LL;
                };
                const int red = clampByte(truncated(u));
                const int blue = clampByte(truncated(v));
                // Green shows how far the coordinates leave the range 0 to 1. A u of 1.2 scales to
                // 306, giving red 255 and adding 51 to green; inside the range green stays 0.
                const int green = clampByte(std::llabs(truncated(v) - blue) + std::llabs(truncated(u) - red));
                line += std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue) + " ";
            }
            file << line << "\n";
        }
        return;
    }
    std::ofstream file(path, std::ios::binary);
    if (!file)
        return;
    // An uncompressed 32-bit TGA with its first row at the top. Width and height are stored low
    // byte first in 16 bits: 1920 is 0x0780, written as 0x80, 0x07.
    const std::uint8_t header[18] = {0,
                                     0,
                                     2,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     std::uint8_t(width & 0xFF),
                                     std::uint8_t((width >> 8) & 0xFF),
                                     std::uint8_t(height & 0xFF),
                                     std::uint8_t((height >> 8) & 0xFF),
                                     32,
                                     32};
    file.write(reinterpret_cast<const char*>(header), sizeof header);
    // The rows can go out as one block because the stride here is exactly width x 4.
    file.write(reinterpret_cast<const char*>(pixels), std::streamsize(std::size_t(width) * height * 4));
}

}  // namespace Halvane
