#include "PlyraMain/canvas/BlendRenderer.h"

#include "PlyraMain/canvas/BlendLockScope.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/shell/WindowEventRecorder.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/IBlendOwner.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "Devices/Images.h"
#include "Common/CriticalSectionLock.h"
#include "Common/EventRecorder.h"
#include "Common/HalvaneException.h"
#include "Common/ParallelFor.h"
#include "Common/SanitizerHandoff.h"

#include <QThread>

#include <log4cxx/logger.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.BlendRenderer");

// The tint in linear light; alpha 1 where the blend removes all light, 0 where it keeps it.
constexpr float kTintLinear[3] = {0.159f, 0.323f, 0.651f};

// IEC 61966-2-1.
float encodeSrgb(float c) {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

std::uint8_t toByte(float value) {
    if (value <= 0.0f)
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

// Out of line: the pixels of a blend take it only for weights far outside 0..1.
[[gnu::noinline]] std::uint8_t encodedByte(float c) {
    return toByte(encodeSrgb(c));
}

// A colour channel blends the same colour at both ends, so for every weight in 0..1 (and well
// beyond) it lands within a few ulps of that colour. Each channel keeps the run of floats around
// its colour that all encode to the colour's byte, every one of them checked, and encodes only
// what falls outside that run: the bytes are those of the encoding, without its pow a pixel.
struct ChannelRun {
    float low;
    float high;
    std::uint8_t byte;
};

constexpr int kRunChecks = 1024;  // floats checked on either side of the colour

ChannelRun channelRun(float colour) {
    ChannelRun run{colour, colour, encodedByte(colour)};
    for (int i = 0; i < kRunChecks; ++i) {
        const float below = std::nextafter(run.low, -1.0f);
        if (encodedByte(below) != run.byte)
            break;
        run.low = below;
    }
    for (int i = 0; i < kRunChecks; ++i) {
        const float above = std::nextafter(run.high, 2.0f);
        if (encodedByte(above) != run.byte)
            break;
        run.high = above;
    }
    return run;
}

struct TintRuns {
    ChannelRun channel[3];
};

const TintRuns& tintRuns() {
    static const TintRuns runs{{channelRun(kTintLinear[0]), channelRun(kTintLinear[1]), channelRun(kTintLinear[2])}};
    return runs;
}

std::uint8_t channelByte(const ChannelRun& run, float c) {
    return c >= run.low && c <= run.high ? run.byte : encodedByte(c);
}

void tint(const TintRuns& runs, float weight, std::uint8_t* pixel) {
    const float keep = 1.0f - weight;
    float colour[3];
    for (int c = 0; c < 3; ++c)
        colour[c] = keep * kTintLinear[c] + weight * kTintLinear[c];
    pixel[0] = channelByte(runs.channel[2], colour[2]);
    pixel[1] = channelByte(runs.channel[1], colour[1]);
    pixel[2] = channelByte(runs.channel[0], colour[0]);
    pixel[3] = toByte(keep * 1.0f + weight * 0.0f);
}

}  // namespace

BlendRenderer::BlendRenderer(Blend* blend, QThread* thread, std::shared_ptr<BlendStateManager> manager,
                             std::uint8_t* buffer, int width, int height)
    : m_blend(blend), m_manager(std::move(manager)), m_buffer(buffer), m_width(width), m_height(height) {
    moveToThread(thread);
    if (m_manager)
        m_managerConnection = connect(m_manager.get(), &BlendStateManager::blendReady, this, &BlendRenderer::render);
    // Renders reach the thread through Qt's event queue, whose locks the sanitizer cannot see:
    // what construction wrote is handed over to every render, and every render to the end.
    Common::handOffRelease(this);
}

BlendRenderer::~BlendRenderer() {
    Common::handOffAcquire(this);
    disconnectFromManager();
    m_manager.reset();
}

void BlendRenderer::disconnectFromManager() {
    // The disconnection frees the connection's slot object, which the last render read on the
    // thread: that read is handed over through the render's end.
    Common::handOffAcquire(this);
    if (m_managerConnection)
        disconnect(m_managerConnection);
}

void BlendRenderer::abortAndWait() {
    m_abort = true;
    std::unique_lock<std::mutex> lock(m_idleMutex);
    m_idle.wait(lock, [this] { return !m_busy.load(); });
}

void BlendRenderer::clearAbort() {
    m_abort = false;
}

void BlendRenderer::setBusy(bool busy) {
    {
        std::lock_guard<std::mutex> lock(m_idleMutex);
        m_busy = busy;
    }
    if (!busy)
        m_idle.notify_all();
}

void BlendRenderer::copyRenderedImage(std::uint8_t* target) const {
    if (!m_buffer || !target)
        return;
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    std::memcpy(target, m_buffer, static_cast<std::size_t>(m_width) * m_height * 4);
}

bool BlendRenderer::copyWholeRenderedImage(std::uint8_t* target) const {
    bool changed = false;
    return copyWholeRenderedImage(target, changed);
}

bool BlendRenderer::copyWholeRenderedImage(std::uint8_t* target, bool& changed) const {
    changed = false;
    if (!m_buffer || !target)
        return false;
    std::lock_guard<std::mutex> lock(m_bufferMutex);
    if (!m_pictureWhole)
        return false;
    const std::size_t bytes = static_cast<std::size_t>(m_width) * m_height * 4;
    changed = std::memcmp(target, m_buffer, bytes) != 0;
    if (changed)
        std::memcpy(target, m_buffer, bytes);
    return true;
}

void BlendRenderer::tintPixel(float weight, std::uint8_t* pixel) {
    tint(tintRuns(), weight, pixel);
}

bool BlendRenderer::isTransparent(const std::uint8_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[i * 4 + 3] != 0)
            return false;
    return true;
}

void BlendRenderer::render() {
    Common::handOffAcquire(this);
    if (!m_buffer || m_width <= 0 || m_height <= 0) {
        Common::handOffRelease(this);
        return;
    }
    setBusy(true);
    // The picture is made aside and copied whole, so the layer never copies half of one.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_width) * m_height * 4, 0);
    renderInto(pixels);
    // An abort seen at any time during the render may have left pixels out.
    const bool whole = !m_abort.load();
    {
        std::lock_guard<std::mutex> lock(m_bufferMutex);
        std::memcpy(m_buffer, pixels.data(), pixels.size());
        m_pictureWhole = whole;
    }
    Q_EMIT imageDataReady();
    setBusy(false);
    Q_EMIT renderEnded();
    Common::handOffRelease(this);
}

void BlendRenderer::renderInto(std::vector<std::uint8_t>& pixels) {
    if (!m_blend)
        return;
    const Point<int, 2> resolution = m_blend->getResolution();
    const double sx = static_cast<double>(resolution[0]) / m_width;
    const double sy = static_cast<double>(resolution[1]) / m_height;

    // The blend lock before the set's lock, as every reader of blends takes them; the blend
    // calculation therefore never runs during a render. The loop's bodies take no lock.
    std::optional<BlendLockScope> blendLock(std::in_place, m_blend);
    std::unique_lock<CriticalSectionLock> setLock;
    if (PlyraControl::IBlendOwner* owner = m_blend->getSet())
        setLock = std::unique_lock<CriticalSectionLock>(owner->getLock());

    EventRecorderLib::EventRecorder& events = windowEventRecorder();
    events.begin("renderBlendImage", 0, EventRecorderLib::queryPerformanceCounter());
    events.begin("getBlendImage", 0, EventRecorderLib::queryPerformanceCounter());
    std::unique_ptr<GrayscaleImage> image;
    bool standsAlone = false;
    try {
        image = m_blend->getBlendImageAdapter(true, standsAlone);
    } catch (const HalvaneExceptionBase& error) {
        LOG4CXX_WARN(logger, "The blend image could not be made: " << error.fullMessageUtf8());
    } catch (const std::exception& error) {
        LOG4CXX_WARN(logger, "The blend image could not be made: " << error.what());
    }
    events.end("getBlendImage", 0, EventRecorderLib::queryPerformanceCounter());
    // An image with copies of all it reads is read without the locks, so that the renderers of
    // the other projectors take their images meanwhile and render side by side.
    if (standsAlone) {
        if (setLock.owns_lock())
            setLock.unlock();
        blendLock.reset();
    }

    if (image) {
        const GrayscaleImage& source = *image;
        // Pixel (x, y) shows the blend at (x sx, y sy), each product narrowed to a float; every
        // row reads the same columns.
        std::vector<float> columns(static_cast<std::size_t>(m_width));
        for (int x = 0; x < m_width; ++x)
            columns[static_cast<std::size_t>(x)] = static_cast<float>(static_cast<float>(x) * sx);
        const TintRuns& runs = tintRuns();
        std::uint8_t* const out = pixels.data();
        Common::parallelFor(0, m_height, [&](int y) {
            std::uint8_t* row = out + static_cast<std::size_t>(y) * m_width * 4;
            const float yf = static_cast<float>(static_cast<float>(y) * sy);
            // Runs of a row are read at once; the abort is seen before each run and each pixel.
            constexpr int kRun = 256;
            float weights[kRun];
            for (int first = 0; first < m_width; first += kRun) {
                if (m_abort.load(std::memory_order_relaxed))
                    return;
                const int run = std::min(kRun, m_width - first);
                PlyraControl::readLatticeRow(source, columns.data() + first, yf, run, weights);
                for (int i = 0; i < run; ++i) {
                    if (m_abort.load(std::memory_order_relaxed))
                        return;
                    tint(runs, weights[i], row + static_cast<std::size_t>(first + i) * 4);
                }
            }
        });
    }
    events.end("renderBlendImage", 0, EventRecorderLib::queryPerformanceCounter());
}
