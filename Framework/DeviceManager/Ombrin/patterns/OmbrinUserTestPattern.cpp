/*
 * Queues lines and boxes for the application's alignment patterns and sends them through the
 * sprite processor in one flush. The drawing calls validate their input and only append to
 * m_lines, m_preBoxes or m_postBoxes. The short overloads forward to the long ones with the
 * processor's default warp location. The flush then turns each non-empty queue into one request
 * and records in m_displayed whether something was drawn. A clear is expected before each flush:
 * m_cleared carries that between the two calls, and a flush without it logs a warning but still
 * draws.
 */
#include "DeviceManager/Ombrin/patterns/OmbrinUserTestPattern.h"

#include "Common/HalvaneException.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/DeviceCasts.h"
#include "DeviceHub/Device.h"
#include <log4cxx/logger.h>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinUserTestPattern");

namespace D2 = Halvane::DeviceFramework2::Device;

// The cast turns a negative value into a very large unsigned one, so a single comparison checks
// both ends: -1 becomes 4294967295 and fails, 255 passes and 256 fails.
bool isComponent(int value) {
    return unsigned(value) <= 255u;
}

// Blocks the calling thread for a fixed 100 ms; no reply from the projector is awaited.
void waitForTheProjector() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
}  // namespace

OmbrinUserTestPattern::OmbrinUserTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                             std::shared_ptr<OmbrinSpriteProcessor> sprites)
    : UserTestPatternInterface(device), m_interpreter(std::move(interpreter)), m_sprites(std::move(sprites)) {
    // The parameters were moved from in the initialiser list, so the fallback has to be built from
    // the members. It must also come before the version query below, which dereferences m_sprites.
    if (!m_sprites)
        m_sprites = std::make_shared<OmbrinSpriteProcessor>(m_interpreter);
    m_syncSupported = m_sprites->getVersion() > 1;
}

OmbrinUserTestPattern::OmbrinUserTestPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                             bool constructionFlag)
    : OmbrinUserTestPattern(nullptr, std::move(interpreter), nullptr) {
    // Assigned in the body because a delegating constructor cannot have member initialisers of its
    // own.
    m_constructionFlag = constructionFlag;
}

OmbrinUserTestPattern::~OmbrinUserTestPattern() = default;

void OmbrinUserTestPattern::showUserTestPatternGrid(int verticalLines, int horizontalLines, int red, int green,
                                                    int blue) {
    // The long overload accepts only the "pre" location, so this call works only while the
    // processor's default is that location.
    showUserTestPatternGrid(verticalLines, horizontalLines, red, green, blue, m_sprites->defaultWarpLocation());
}

void OmbrinUserTestPattern::drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red,
                                      int green, int blue) {
    drawBoxes(centres, width, height, red, green, blue, m_sprites->defaultWarpLocation());
}

void OmbrinUserTestPattern::drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    drawLines(x1, y1, x2, y2, red, green, blue, m_sprites->defaultWarpLocation());
}

void OmbrinUserTestPattern::drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red,
                                      int green, int blue, const std::string& location) {
    addBoxesToDrawList(centres, width, height, red, green, blue, location);
}

void OmbrinUserTestPattern::addBoxesToDrawList(const std::vector<Point<int, 2>>& centres, int width, int height,
                                               int red, int green, int blue, const std::string& location) {
    // An empty box is dropped before the device is asked for anything, so it raises no error even
    // without a device.
    if (width == 0 || height == 0)
        return;
    const Ombrin::BoxToDraw box(width, height, std::string(), Ombrin::PixelColour(red, green, blue, 1));
    D2::AbstractDevice* device = D2::abstractDeviceFromDevice(getDevice());
    if (!device)
        throw std::logic_error("DrawBoxes - device pointer is null");
    // The native resolution is fetched from the device synchronously on every call, so it is
    // better to pass many centres at once than to call once per box.
    const std::shared_ptr<D2::GetNativeResolution> done = D2::execSync(*device, D2::GetNativeResolution());
    if (!done)
        D2::throwResultNotAvailable(D2::GetNativeResolution());
    const Resolution resolution = done->getResult();
    std::vector<Point<int, 2>> positions;
    std::vector<Point<int, 2>> rejected;
    for (const Point<int, 2>& p : centres) {
        // Centres become top left corners with integer halves: a 5 x 5 box centred at (10,10)
        // starts at (8,8).
        const int left = p.x - width / 2, top = p.y - height / 2;
        // Only the corner is tested, so a box may overhang the right or bottom edge. At 1920
        // pixels wide, a 5 wide box centred at x = 1921 starts at 1919 and is kept, while one
        // centred at x = 1 starts at -1 and is rejected.
        if (left < 0 || top < 0 || left >= resolution.width || top >= resolution.height)
            rejected.push_back(p);
        else
            positions.emplace_back(left, top);
    }
    if (!rejected.empty()) {
        std::ostringstream text;
        text << "The sprites requested at the following locations were not drawn. Their shifted origins lie "
                "outside of the canvas area:\n";
        for (const Point<int, 2>& p : rejected)
            text << "(" << p.x << "," << p.y << ") ";
        text << "\n";
        LOG4CXX_DEBUG(logger, text.str());
    }
    // Any location other than "post" ends up in the queue drawn before the warp; no exception is
    // raised here, unlike in drawLines.
    Ombrin::BoxMap& boxes = location == OmbrinSpriteProcessor::warpLocationPost() ? m_postBoxes : m_preBoxes;
    // The box is the map key, so repeated calls with an equal box add their positions to one entry
    // instead of replacing it.
    std::vector<Point<int, 2>>& entry = boxes[box];
    entry.insert(entry.end(), positions.begin(), positions.end());
}

void OmbrinUserTestPattern::drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue,
                                      const std::string& location) {
    if (location != OmbrinSpriteProcessor::warpLocationPre())
        HALVANE_THROW(HalvaneException, L"Invalid warp location specified for drawLines");
    // The components are checked before they are formatted, so a rejected line leaves the queue as
    // it was. The coordinates are queued as given.
    if (!isComponent(red) || !isComponent(green) || !isComponent(blue))
        HALVANE_THROW(HalvaneException, L"Invalid colour value specified for drawLines");
    m_lines.emplace_back(x1, y1, x2, y2, Ombrin::formatColourForDrawLines(red, green, blue));
}

void OmbrinUserTestPattern::showUserTestPatternGrid(int verticalLines, int horizontalLines, int red, int green,
                                                    int blue, const std::string& location) {
    if (location != OmbrinSpriteProcessor::warpLocationPre())
        HALVANE_THROW(HalvaneException, L"Invalid warp location specified for test pattern grid");
    if (!isComponent(red) || !isComponent(green) || !isComponent(blue))
        HALVANE_THROW(HalvaneException, L"Invalid colour value specified for test pattern grid");
    // Two lines are the minimum because the spacing divides by the count minus one; a count of 1
    // would divide by zero.
    if (verticalLines < 2 || horizontalLines < 2)
        HALVANE_THROW(HalvaneException, L"Invalid number of lines specified for test pattern grid");
    Device* device = getDevice();
    auto* status =
        device ? dynamic_cast<StatusInterface*>(device->getInternalInterface(StatusInterface::interfaceTypeName))
               : nullptr;
    if (!status)
        throw std::logic_error("ShowUserTestPatternGrid - no status interface");
    const std::vector<int> resolution = status->getNativeResolution();
    if (resolution.size() < 2)
        throw std::logic_error("ShowUserTestPatternGrid - no native resolution");
    const int width = resolution[0], height = resolution[1];
    // With 1920 x 1080, 5 vertical and 4 horizontal lines, the spacings are 480 and 360. Rows land
    // at 0, 360, 720 and 1079, columns at 0, 480, 960, 1440 and 1919. The division rounds down, so
    // the last gap takes up any remainder.
    const int rowSpacing = height / (horizontalLines - 1), columnSpacing = width / (verticalLines - 1);
    const int right = width - 1, bottom = height - 1;
    const std::string colour = Ombrin::formatColourForDrawLines(red, green, blue);
    m_lines.emplace_back(0, 0, right, 0, colour);
    for (int k = 1; k <= horizontalLines - 2; ++k)
        m_lines.emplace_back(0, k * rowSpacing, right, k * rowSpacing, colour);
    // The closing line uses height - 1, the last visible row, since a multiple of the spacing
    // could reach height itself.
    m_lines.emplace_back(0, bottom, right, bottom, colour);
    m_lines.emplace_back(0, 0, 0, bottom, colour);
    for (int k = 1; k <= verticalLines - 2; ++k)
        m_lines.emplace_back(k * columnSpacing, 0, k * columnSpacing, bottom, colour);
    m_lines.emplace_back(right, 0, right, bottom, colour);
}

void OmbrinUserTestPattern::flushUserTestPattern(bool wait) {
    if (!m_cleared)
        LOG4CXX_WARN(logger,
                     "User Test patterns have not been cleared before current draw command.  Test patterns "
                     "may not appear as expected.");
    m_cleared = false;
    // Every queued request is sent, whatever is displayed already.
    if (!m_lines.empty()) {
        const bool drawn = m_sprites->prepareDrawLinesRequest(m_lines, OmbrinSpriteProcessor::warpLocationPre());
        // A request that draws nothing must not reset the flag, because earlier patterns may still
        // be on screen.
        m_displayed = drawn || m_displayed;
        m_lines.clear();
    }
    if (!m_preBoxes.empty()) {
        Ombrin::BoxMap boxes;
        // Swapping empties the queue before the request goes out, so these boxes are not queued
        // again even if the request throws.
        boxes.swap(m_preBoxes);
        const bool drawn = m_sprites->prepareDrawBoxesRequest(boxes, OmbrinSpriteProcessor::warpLocationPre(), true);
        m_displayed = drawn || m_displayed;
    }
    if (!m_postBoxes.empty()) {
        Ombrin::BoxMap boxes;
        boxes.swap(m_postBoxes);
        const bool drawn = m_sprites->prepareDrawBoxesRequest(boxes, OmbrinSpriteProcessor::warpLocationPost(), true);
        m_displayed = drawn || m_displayed;
    }
    // The pause stands in for synchronisation and is skipped when the sprite processor reports a
    // version above 1.
    if (wait && !m_syncSupported)
        waitForTheProjector();
}

void OmbrinUserTestPattern::clearUserTestPattern(bool wait) {
    // The displayed flag falls only when the clear succeeded. The queues are not touched, so
    // patterns queued before this call are still sent by the next flush.
    if (m_sprites->clearPixmaps(m_sprites->defaultWarpLocation()))
        m_displayed = false;
    m_cleared = true;
    if (wait)
        waitForTheProjector();
}
