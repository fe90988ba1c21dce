/*
 * Combines up to four blend images into a one-byte-per-pixel canvas and pushes it to a
 * media-server output. saveBlend does the work: it collects the images that are present, has
 * ditherBlendImage write their product into the canvas memory, calls the canvas's send function
 * and then shows the canvas through selectBlend. The canvas carries the state between calls: its
 * dirty flag marks pixels not yet sent, and its shown state is what getBlendLocation reports. The
 * uniformity, naming, deletion and preview operations only log their name.
 */
#include "DeviceManager/Tessaly/interfaces/TessalyBlendingInterface.h"

#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "Communicator/DeviceException.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include "Common/Utf.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace Halvane {

namespace {

constexpr int kBlendLocation = 1;
constexpr int kDisabledLocation = -2;

void notImplemented(const char* operation) {
    LOG4CXX_DEBUG(TessalyLoggers::blendingInterface, "TessalyBlendingInterface::" << operation << " not implemented");
}

}  // namespace

// Scans each row left to right, adding to a pixel the error its earlier neighbours left and
// passing its own rounding error on to the right and to the row below. Only the overlap of image
// and canvas is written; bytes beyond it keep what they held.
void ditherBlendImage(const GrayscaleImage& image, double gamma, std::uint8_t* pixels, std::uint32_t width,
                      std::uint32_t height, std::uint32_t stride) {
    // The cap at 1 << 30 keeps a large unsigned size from turning negative when cast to int.
    const int w = std::min(image.getHSize(), int(std::min<std::uint32_t>(width, 1u << 30)));
    const int h = std::min(image.getVSize(), int(std::min<std::uint32_t>(height, 1u << 30)));
    if (w <= 0 || h <= 0 || !pixels)
        return;
    const float exponent = static_cast<float>(1.0 / gamma);
    // The two buffers swap roles by the parity of y, so the line filled as next in one row is
    // current in the following one.
    std::vector<float> lines[2] = {std::vector<float>(std::size_t(w), 0.0f), std::vector<float>(std::size_t(w))};
    for (int y = 0; y < h; ++y) {
        std::vector<float>& current = lines[y % 2];
        std::vector<float>& next = lines[(y + 1) % 2];
        // Only the first entry needs clearing: each later one is first written by the plain
        // assignment to x + 1 below, which replaces what row y - 1 left there.
        next[0] = 0.0f;
        std::uint8_t* row = pixels + std::size_t(stride) * std::size_t(y);
        const bool below = y + 1 < h;
        for (int x = 0; x < w; ++x) {
            const float v = image.getCenterValue(x, y);
            // With gamma 2, v = 0.25 gives 255 * 0.5 = 127.5; with no carried error q is 128 and d
            // is -0.5, of which -0.21875 goes to the right.
            const float e = 255.0f * std::pow(v, exponent) + current[std::size_t(x)];
            const float q = std::max(0.0f, std::min(255.0f, std::floor(e + 0.5f)));
            row[x] = static_cast<std::uint8_t>(q);
            // Limits what a value far above 1 can pass on to its neighbours.
            const float d = std::min(e - q, 255.0f);
            if (x + 1 < w)
                current[std::size_t(x) + 1] += d * 0.4375f;
            if (below) {
                if (x >= 1)
                    next[std::size_t(x) - 1] += d * 0.1875f;
                next[std::size_t(x)] += d * 0.3125f;
                if (x + 1 < w)
                    next[std::size_t(x) + 1] = d * 0.0625f;
            }
        }
    }
}

TessalyBlendingInterface::TessalyBlendingInterface(Device* device, const OutputDimensions& dimensions)
    : BlendingInterface(device), m_tag(dimensions.tag),
      m_canvas(std::make_unique<TessalyCanvas>(Blend, dimensions.tag.site, dimensions.tag.device, dimensions.width,
                                               dimensions.height)) {}

TessalyBlendingInterface::~TessalyBlendingInterface() = default;

void TessalyBlendingInterface::nameBlend(int, const std::wstring&) {
    notImplemented("nameBlend");
}

void TessalyBlendingInterface::nameUniformity(int, std::wstring) {
    notImplemented("nameUniformity");
}

void TessalyBlendingInterface::saveBlend(int, MeshProxy*, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                                         BlendProxy* uniformity) {
    std::vector<GrayscaleImage*> images;
    // A null proxy is left out of the group, so it takes no part in the product.
    for (BlendProxy* proxy : {blend, uniformity, mask, screenMask})
        if (proxy)
            images.push_back(proxy->getImage());
    TessalyCanvas& canvas = *m_canvas;
    // The proxies keep their images.
    const GroupGrayscaleImage group(images, int(canvas.width), int(canvas.height), false);
    canvas.dirty = true;
    ditherBlendImage(group, TessalySettings::tessalyBlendGamma(), canvas.pixels, canvas.width, canvas.height,
                     canvas.stride);
    bool sent = false;
    if (canvas.dirty && canvas.sendFunction) {
        sent = canvas.sendFunction(canvas, true);
        // Cleared even when the send failed; the next saveBlend sets it again before drawing.
        canvas.dirty = false;
    }
    // A canvas without a send function counts as not sent and throws here too, unless write errors
    // are ignored.
    if (!sent && !TessalySettings::tessalyIgnoreWriteErrors())
        HALVANE_THROW(DeviceException,
                      Common::utf8ToWide("Tessaly output " + m_tag.toString() + ": the Blend canvas was not sent"));
    selectBlend(kBlendLocation);
}

void TessalyBlendingInterface::saveUniformity(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) {
    notImplemented("saveUniformity");
}
void TessalyBlendingInterface::deleteBlend(int) {
    notImplemented("deleteBlend");
}
void TessalyBlendingInterface::deleteUniformity(int) {
    notImplemented("deleteUniformity");
}
void TessalyBlendingInterface::previewBlend(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) {
    notImplemented("previewBlend");
}
void TessalyBlendingInterface::previewUniformity(int, MeshProxy*, BlendProxy*, BlendProxy*, BlendProxy*, BlendProxy*) {
    notImplemented("previewUniformity");
}
void TessalyBlendingInterface::showBlend() {
    notImplemented("showBlend");
}
void TessalyBlendingInterface::showUniformity() {
    notImplemented("showUniformity");
}

void TessalyBlendingInterface::selectBlend(int location) {
    if (location == kBlendLocation)
        m_canvas->show(true);
    else
        m_canvas->hide(true);
}

void TessalyBlendingInterface::selectUniformity(int) {
    notImplemented("selectUniformity");
}

int TessalyBlendingInterface::getBlendLocation() {
    return m_canvas->isShown() ? kBlendLocation : kDisabledLocation;
}

int TessalyBlendingInterface::getUniformityLocation() {
    notImplemented("getUniformityLocation");
    return 0;
}

}  // namespace Halvane
