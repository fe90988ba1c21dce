/*
 * Converts a mesh's reverse map into a canvas of source positions and pushes it to a media-server
 * output. saveWarp samples the map into the canvas memory and hands over to flushCanvas, which
 * sends a dirty canvas and selects the warp once the send succeeds; flushWarp runs that last part
 * alone. saveAll first drives the device's blending interface, then saveWarp. The canvas's dirty
 * flag links sampling to sending, and its shown state answers getWarpLocation. The lists of warp
 * and blend names are filled at construction.
 */
#include "DeviceManager/Tessaly/interfaces/TessalyWarpInterface.h"

#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "Communicator/DeviceException.h"
#include "Devices/Proxies.h"
#include "DeviceHub/Device.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include "Transforms/VectorField.h"
#include <cstring>

namespace Halvane {

namespace {

constexpr int kWarpLocation = 1;
constexpr int kDisabledLocation = -2;

void notImplemented(const char* operation) {
    LOG4CXX_DEBUG(TessalyLoggers::warpInterface, "TessalyWarpInterface::" << operation << " not implemented");
}

}  // namespace

// Each row is written into its own stretch of the canvas, so the rows need no lock, but
// field.tryMap has to bear calls from several threads at once. A pixel takes 8 bytes, so stride
// must be at least 8 * width.
void sampleWarpMap(const Transforms::VectorField& field, std::uint8_t* pixels, std::uint32_t width,
                   std::uint32_t height, std::uint32_t stride) {
    const float w = float(width);
    const float h = float(height);
    Common::parallelFor(0, int(height), [&](int y) {
        float* row = reinterpret_cast<float*>(pixels + std::size_t(stride) * std::size_t(y));
        const float cy = float(y) + 0.5f;
        for (std::uint32_t x = 0; x < width; ++x) {
            Point<float, 2> out{0.0f, 0.0f};
            float pair[2] = {noSourceMarker, noSourceMarker};
            // out is tested only after tryMap succeeds. The upper bounds are inclusive, so a
            // source exactly on the right edge becomes 1.0, while a NaN fails the comparisons and
            // leaves the marker in place.
            if (field.tryMap(float(x) + 0.5f, cy, out) && out.x >= 0.0f && out.x <= w && out.y >= 0.0f && out.y <= h) {
                // With an identity map and width 1920, pixel 959 is sampled at 959.5 and stores
                // 959.5 / 1920, about 0.49974.
                pair[0] = out.x / w;
                pair[1] = out.y / h;
            }
            std::memcpy(row + 2 * std::size_t(x), pair, sizeof pair);
        }
    });
}

TessalyWarpInterface::TessalyWarpInterface(Device* device, const OutputDimensions& dimensions)
    : WarpInterface(device), m_warps{{kDisabledLocation, L"Off"}, {kWarpLocation, L"Pixel Warp"}},
      m_blends{{kDisabledLocation, L"Off"}, {kWarpLocation, L"Softedge"}}, m_tag(dimensions.tag),
      m_canvas(std::make_unique<TessalyCanvas>(Warp, dimensions.tag.site, dimensions.tag.device, dimensions.width,
                                               dimensions.height)) {}

TessalyWarpInterface::~TessalyWarpInterface() = default;

int TessalyWarpInterface::previewWarp(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) {
    notImplemented("previewWarp");
    return 0;
}

int TessalyWarpInterface::saveWarp(int, MeshProxy* mesh, bool) {
    const Transforms::VectorField* field = mesh ? mesh->getReverseMap() : nullptr;
    TessalyCanvas& canvas = *m_canvas;
    // Without a mesh or a reverse map nothing is drawn, but a canvas still dirty from before goes
    // on to the flush.
    if (canvas.height >= 1 && canvas.pixels && field) {
        canvas.dirty = true;
        sampleWarpMap(*field, canvas.pixels, canvas.width, canvas.height, canvas.stride);
    }
    // Read before the flush, because the flush clears the flag.
    const bool changed = canvas.dirty;
    const bool sent = flushCanvas();
    // A canvas too large to hold its pixels cannot be sent either.
    const bool failed = changed ? !sent : (canvas.height >= 1 && !canvas.pixels);
    if (failed && !TessalySettings::tessalyIgnoreWriteErrors())
        HALVANE_THROW(DeviceException,
                      Common::utf8ToWide("Tessaly output " + m_tag.toString() + ": the Warp canvas was not sent"));
    return 0;
}

bool TessalyWarpInterface::flushCanvas() {
    TessalyCanvas& canvas = *m_canvas;
    // True here means that no send was tried. Without a send function the dirty flag stays set, so
    // a later flush can still send the pixels.
    if (!canvas.dirty || !canvas.sendFunction)
        return true;
    const bool sent = canvas.sendFunction(canvas, true);
    // Cleared after a failed send too, so calling flushWarp again does not repeat it; saveWarp has
    // to redraw first.
    canvas.dirty = false;
    // A failed send leaves the canvas shown or hidden as it was.
    if (sent)
        selectWarp(kWarpLocation);
    return sent;
}

int TessalyWarpInterface::flushWarp() {
    // The result is dropped, so a failed send raises no DeviceException here, unlike in saveWarp.
    flushCanvas();
    return 0;
}

void TessalyWarpInterface::evaluateWarp(MeshProxy*, SegmentsCallback, MessageCallback, int, const std::atomic<int>*) {
    notImplemented("evaluateWarp");
}

void TessalyWarpInterface::showWarp() {
    notImplemented("showWarp");
}

void TessalyWarpInterface::nameWarp(int, const std::wstring&) {
    notImplemented("nameWarp");
}

void TessalyWarpInterface::deleteWarp(int) {
    notImplemented("deleteWarp");
}

int TessalyWarpInterface::previewAll(int, int, int, int, int, int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*,
                                     BlendProxy*, BlackLevelProxy*) {
    notImplemented("previewAll");
    return 0;
}

int TessalyWarpInterface::saveAll(int warpLocation, int blendLocation, int, int, int, int, MeshProxy* mesh,
                                  BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                                  BlackLevelProxy*) {
    Device* device = getDevice();
    BlendingInterface* blending =
        device ? dynamic_cast<BlendingInterface*>(device->getInterface(BlendingInterface::interfaceTypeName)) : nullptr;
    // The blend goes first: if saveBlend throws, the warp is left untouched. A device without a
    // blending interface gets the warp alone.
    if (blending)
        blending->saveBlend(blendLocation, mesh, mask, screenMask, blend, uniformity);
    saveWarp(warpLocation, mesh, true);
    return 0;
}

int TessalyWarpInterface::getHorizontalPreFilter() {
    notImplemented("getHorizontalPreFilter");
    return 0;
}
void TessalyWarpInterface::setHorizontalPreFilter(unsigned) {
    notImplemented("setHorizontalPreFilter");
}
int TessalyWarpInterface::getVerticalPreFilter() {
    notImplemented("getVerticalPreFilter");
    return 0;
}
void TessalyWarpInterface::setVerticalPreFilter(unsigned) {
    notImplemented("setVerticalPreFilter");
}
int TessalyWarpInterface::getLatency() {
    notImplemented("getLatency");
    return 0;
}
void TessalyWarpInterface::setLatency(unsigned) {
    notImplemented("setLatency");
}

int TessalyWarpInterface::getWarpLocation() {
    return m_canvas->isShown() ? kWarpLocation : kDisabledLocation;
}

void TessalyWarpInterface::selectWarp(unsigned location) {
    // The parameter is unsigned, so the disabled location -2 arrives as 4294967294, which is not
    // 1, and hides the canvas.
    if (location == unsigned(kWarpLocation))
        m_canvas->show(true);
    else
        m_canvas->hide(true);
}

int TessalyWarpInterface::getMapControl() {
    notImplemented("getMapControl");
    return 0;
}
void TessalyWarpInterface::setMapControl(unsigned) {
    notImplemented("setMapControl");
}
int TessalyWarpInterface::getSharpness() {
    notImplemented("getSharpness");
    return 0;
}
void TessalyWarpInterface::setSharpness(unsigned) {
    notImplemented("setSharpness");
}
bool TessalyWarpInterface::doesPlyraSupportCurrentWarpFormat() {
    notImplemented("doesPlyraSupportCurrentWarpFormat");
    return false;
}
std::wstring TessalyWarpInterface::getWarpXmlFromProjector(int) {
    notImplemented("getWarpXmlFromProjector");
    return {};
}
std::wstring TessalyWarpInterface::getBlendXmlFromProjector(int) {
    notImplemented("getBlendXmlFromProjector");
    return {};
}

std::pair<int, int> TessalyWarpInterface::getWarpMemLocRange() {
    // m_warps holds two entries, so the upper end is 2 - 1 = 1; the Off entry is not counted as a
    // location.
    return {kWarpLocation, int(m_warps.size()) - 1};
}

const std::vector<TestPatternItem>& TessalyWarpInterface::getWarpNamesAndLocations() {
    return m_warps;
}

const std::vector<TestPatternItem>& TessalyWarpInterface::getBlendNamesAndLocations() {
    return m_blends;
}

}  // namespace Halvane
