/*
 * Draws solid colours, point targets, checkerboards, boxes, lines and uploaded images into
 * in-memory images and pushes them to a media-server output. Pixels are blue, green, red, alpha
 * bytes, and an image's dirty flag tells a flush that they need sending before the image is shown.
 * The internal and the user pattern interface each own one image; the check pattern and upload
 * interfaces own none and work through those two. Colours of internal patterns sit in one
 * process-wide table keyed by index. Methods that draw under a pattern mutex release it before a
 * flush takes PatternCompositionLock.
 */
#include "DeviceManager/Tessaly/patterns/TessalyTestPatterns.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/image/RasterHelpers.h"
#include "DeviceManager/Tessaly/image/TessalyImage.h"
#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"
#include "Common/HalvaneException.h"
#include "Communicator/DeviceException.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace Halvane {

namespace {

// A function-local static is built on first use, so patterns can be registered even while other
// static objects are still being initialised.
std::mutex& colourTableMutex() {
    static std::mutex mutex;
    return mutex;
}

// Shared by all interfaces in the process: registering an index again changes its colour for each
// of them at their next draw.
std::map<int, PatternColour>& internalPatternColours() {
    static std::map<int, PatternColour> table;  // guarded by colourTableMutex()
    return table;
}

const int firstUploadSlot = InternalTestPattern::getDefaultFirstUploadSlot();

void notImplemented(const log4cxx::LoggerPtr& logger, const char* name) {
    LOG4CXX_DEBUG(logger, std::string(name) + " not implemented");
}

}  // namespace

// The lock covers the colour table only; the list belongs to the caller, who must not change it
// while another thread reads it. A repeated index adds a second list entry but replaces the
// colour.
void registerInternalTestPattern(std::vector<TestPatternItem>& list, int index, const std::wstring& name,
                                 std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t alpha) {
    list.emplace_back(index, name);
    std::lock_guard<std::mutex> lock(colourTableMutex());
    internalPatternColours()[index].bytes = {blue, green, red, alpha};
}

// An index that was never registered gives a default-constructed PatternColour; find is used
// because operator[] would add an entry to the table.
PatternColour internalPatternColour(int index) {
    std::lock_guard<std::mutex> lock(colourTableMutex());
    const auto found = internalPatternColours().find(index);
    return found == internalPatternColours().end() ? PatternColour() : found->second;
}

// One mutex for all test pattern interfaces, not one per object, so drawing on two outputs takes
// turns. It is not recursive: code that holds it must call drawInternalTestPatternLocked, not
// drawInternalTestPattern.
std::mutex& testPatternMutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& userTestPatternMutex() {
    static std::mutex mutex;
    return mutex;
}

// --- TessalyTestPatternInterface ---

TessalyTestPatternInterface::TessalyTestPatternInterface(Device* device, std::uint32_t width, std::uint32_t height)
    : TestPatternInterface(device), m_image(std::make_unique<TessalyImage>(width, height)) {}

TessalyTestPatternInterface::~TessalyTestPatternInterface() = default;

int TessalyTestPatternInterface::getInternalTestPattern() {
    return m_currentIndex.load();
}

// An index that is not in this interface's list is ignored and the current pattern stays.
void TessalyTestPatternInterface::setInternalTestPattern(unsigned index) {
    if (index == 0) {
        m_currentIndex = 0;
        clearPointTestPattern();
        return;
    }
    const auto found = std::find_if(m_internalTestPatterns.begin(), m_internalTestPatterns.end(),
                                    [index](const TestPatternItem& item) { return item.first == int(index); });
    if (found == m_internalTestPatterns.end())
        return;
    {
        std::lock_guard<std::mutex> lock(testPatternMutex());
        // The index has to be stored before drawing, which looks up the colour by it. Holding the
        // mutex over both keeps a second call of this method from slipping in between.
        m_currentIndex = found->first;
        drawInternalTestPatternLocked();
    }
    flushTestPattern(false);
}

const std::vector<TestPatternItem>& TessalyTestPatternInterface::getInternalTestPatternList() {
    return m_internalTestPatterns;
}

void TessalyTestPatternInterface::clearPointTestPattern() {
    LOG4CXX_DEBUG(TessalyLoggers::testPatternInterface, "Enter: TessalyTestPatternInterface::clearPointTestPattern");
    PatternCompositionLock lock;
    m_image->hide(true);
    // With the index at 0, a following flushTestPattern hides the image instead of sending it; the
    // pixels themselves stay.
    m_currentIndex = 0;
}

// Stores the colour for later drawing; points already in the image keep theirs.
void TessalyTestPatternInterface::setPointTestPatternColor(TestPatternColour value) {
    PatternColour colour;
    colour.bytes = {0, 0, 0, 255};
    // A value outside Blue to Black is treated as Magenta. As an example, 6 sets green and red,
    // giving the bytes 0, 255, 255, 255, which is yellow.
    const int bits = (value >= Blue && value <= Black) ? int(value) : int(Magenta);
    // The value's bits name the channels: 1 blue, 2 green, 4 red; 8 (black) names none.
    if (bits & 1)
        colour.bytes[0] = 255;
    if (bits & 2)
        colour.bytes[1] = 255;
    if (bits & 4)
        colour.bytes[2] = 255;
    std::lock_guard<std::mutex> lock(testPatternMutex());
    m_pointColour = colour;
}

PatternColour TessalyTestPatternInterface::pointColour() const {
    std::lock_guard<std::mutex> lock(testPatternMutex());
    return m_pointColour;
}

void TessalyTestPatternInterface::enablePointTestPattern(bool) {
    notImplemented(TessalyLoggers::testPatternInterface, "TessalyTestPatternInterface::enablePointTestPattern");
}

void TessalyTestPatternInterface::addPointTestPattern(const std::vector<Point<int, 2>>& points) {
    // Earlier points are not kept, because setPointTestPattern repaints the background first.
    setPointTestPattern(points);
}

// Expects testPatternMutex to be held, since it reads m_pointColour and writes pixels. The run is
// clipped to the image: x = -3 with length 11 fills columns 0 to 7, and a run wholly outside
// returns without marking the image dirty.
void TessalyTestPatternInterface::fillPointRun(int x, int y, int length) {
    const int width = int(m_image->width);
    if (y < 0 || y >= int(m_image->height))
        return;
    const int first = std::max(x, 0);
    const int last = std::min(x + length, width);
    if (first >= last)
        return;
    std::uint8_t* row = m_image->pixels + std::size_t(y) * m_image->stride;
    for (int column = first; column < last; ++column)
        std::memcpy(row + std::size_t(column) * 4, m_pointColour.bytes.data(), 4);
    m_image->dirty = true;
}

void TessalyTestPatternInterface::setPointTestPattern(const std::vector<Point<int, 2>>& points) {
    {
        std::lock_guard<std::mutex> lock(testPatternMutex());
        LOG4CXX_DEBUG(TessalyLoggers::testPatternInterface, "Enter: TessalyTestPatternInterface::setPointTestPattern");
        drawInternalTestPatternLocked();
        const int width = int(m_image->width);
        const int height = int(m_image->height);
        for (const auto& point : points) {
            const int left = point[0] - 5;
            const int top = point[1] - 5;
            // A coarse test that skips targets far outside; one that overlaps an edge goes on and
            // is cut by fillPointRun. A point at x = 3 has left = -2, so the target's first two
            // columns are dropped.
            if (left < -11 || left >= width || top < -11 || top >= height)
                continue;
            for (int r = 0; r <= 10; ++r) {
                // Runs of the row: a pixel is drawn when its distance to the target's rim is even.
                int runStart = -1;
                // Column 11 is one past the target and never drawn, so it closes a run that
                // reaches column 10.
                for (int c = 0; c <= 11; ++c) {
                    // Rings 0, 2 and 4 are drawn; rings 1 and 3 and the centre pixel, at distance
                    // 5, are not. Row 0 is one run of 11, row 1 is two single pixels, and row 2
                    // has runs at 0, 2 to 8 and 10.
                    const bool drawn = c <= 10 && std::min({c, r, 10 - c, 10 - r}) % 2 == 0;
                    if (drawn && runStart < 0)
                        runStart = c;
                    if (!drawn && runStart >= 0) {
                        fillPointRun(left + runStart, top + r, c - runStart);
                        runStart = -1;
                    }
                }
            }
        }
    }
    flushTestPattern(true);
}

void TessalyTestPatternInterface::flushUserTestPattern() {
    notImplemented(TessalyLoggers::testPatternInterface, "TessalyTestPatternInterface::flushUserTestPattern");
}

void TessalyTestPatternInterface::clearUserTestPattern() {
    notImplemented(TessalyLoggers::testPatternInterface, "TessalyTestPatternInterface::clearUserTestPattern");
}

void TessalyTestPatternInterface::showUserTestPatternGrid(int, int, int, int, int) {
    notImplemented(TessalyLoggers::testPatternInterface, "TessalyTestPatternInterface::showUserTestPatternGrid");
}

bool TessalyTestPatternInterface::isInternalTestPatternShowing() {
    return getInternalTestPattern() != 0;
}

void TessalyTestPatternInterface::drawBoxes(const std::vector<Point<int, 2>>&, int, int, int, int, int) {
    notImplemented(TessalyLoggers::testPatternInterface, "TessalyTestPatternInterface::drawBoxes");
}

void TessalyTestPatternInterface::drawLines(int, int, int, int, int, int, int) {
    notImplemented(TessalyLoggers::testPatternInterface, "TessalyTestPatternInterface::drawLines");
}

void TessalyTestPatternInterface::drawInternalTestPattern() {
    std::lock_guard<std::mutex> lock(testPatternMutex());
    drawInternalTestPatternLocked();
}

// Expects testPatternMutex to be held. The colour lookup takes the colour table mutex inside it,
// so testPatternMutex must not be requested by code that already holds the table's, or the two
// could deadlock.
void TessalyTestPatternInterface::drawInternalTestPatternLocked() {
    LOG4CXX_DEBUG(TessalyLoggers::testPatternInterface, "Enter: TessalyTestPatternInterface::drawInternalTestPattern");
    const PatternColour colour = internalPatternColour(m_currentIndex.load());
    for (std::uint32_t row = 0; row < m_image->height; ++row) {
        std::uint8_t* pixel = m_image->pixels + std::size_t(row) * m_image->stride;
        for (std::uint32_t column = 0; column < m_image->width; ++column, pixel += 4)
            std::memcpy(pixel, colour.bytes.data(), 4);
    }
    m_image->dirty = true;
}

void TessalyTestPatternInterface::flushTestPattern(bool sync) {
    PatternCompositionLock lock;
    flushTestPatternLocked(sync);
}

void TessalyTestPatternInterface::flushTestPatternLocked(bool sync) {
    LOG4CXX_DEBUG(TessalyLoggers::testPatternInterface, "flushTestPattern: About to execute flush.");
    // Index 0 means no pattern: the image is hidden and the method returns before the send, so a
    // dirty flag stays set.
    if (m_currentIndex.load() == 0) {
        m_image->hide(sync);
        return;
    }
    // Stays false for a clean image or a missing send function as well as for a refused send; the
    // image is shown in each of these cases.
    bool sent = false;
    if (m_image->dirty && m_image->sendFunction) {
        sent = m_image->sendFunction(*m_image, sync);
        m_image->dirty = false;
    }
    if (sent)
        LOG4CXX_DEBUG(TessalyLoggers::testPatternInterface,
                      "flushTestPattern: Canvas command execution in engine succeeded.");
    else
        LOG4CXX_WARN(TessalyLoggers::testPatternInterface,
                     "flushTestPattern: Canvas command execution in engine failed.");
    m_image->show(sync);
}

// Draws into the same image as the internal patterns but neither reads nor changes m_currentIndex,
// so the checkerboard is shown even when that index is 0.
void TessalyTestPatternInterface::displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync) {
    PatternCompositionLock lock;
    static const std::uint8_t white[4] = {255, 255, 255, 255};
    static const std::uint8_t black[4] = {0, 0, 0, 255};
    TessalyImage& image = *m_image;
    checkerboardSpans(int(image.width), int(image.height), xSize, ySize, xShift, yShift,
                      [&image](int x, int y, int length, bool colour) {
                          const std::uint8_t* bytes = colour ? white : black;
                          if (y < 0 || y >= int(image.height))
                              return;
                          // Cuts the span to the image; when nothing is left, first is not below
                          // last and the loop does not run.
                          const int first = std::max(x, 0);
                          const int last = std::min(x + length, int(image.width));
                          std::uint8_t* row = image.pixels + std::size_t(y) * image.stride;
                          for (int column = first; column < last; ++column)
                              std::memcpy(row + std::size_t(column) * 4, bytes, 4);
                          image.dirty = true;
                      });
    if (image.dirty && image.sendFunction) {
        image.sendFunction(image, false);
        image.dirty = false;
    }
    image.show(sync);
}

void TessalyTestPatternInterface::registerInternalTestPattern(int index, const std::wstring& name, std::uint8_t blue,
                                                              std::uint8_t green, std::uint8_t red,
                                                              std::uint8_t alpha) {
    // The Halvane:: prefix is needed: inside the class the bare name finds this member, not the
    // free function.
    Halvane::registerInternalTestPattern(m_internalTestPatterns, index, name, blue, green, red, alpha);
}

void TessalyTestPatternInterface::registerStandardPatterns() {
    registerInternalTestPattern(0, L"Off", 0, 0, 0, 0);
    registerInternalTestPattern(3, L"White", 255, 255, 255, 255);
    registerInternalTestPattern(4, L"Grey", 128, 128, 128, 255);
    registerInternalTestPattern(5, L"Black", 0, 0, 0, 255);
}

// --- TessalyUserTestPatternInterface ---

TessalyUserTestPatternInterface::TessalyUserTestPatternInterface(Device* device, std::uint32_t width,
                                                                 std::uint32_t height)
    : UserTestPatternInterface(device), m_image(std::make_unique<TessalyImage>(width, height)) {}

TessalyUserTestPatternInterface::~TessalyUserTestPatternInterface() = default;

void TessalyUserTestPatternInterface::flushUserTestPattern(bool sync) {
    PatternCompositionLock lock;
    flushLocked(sync);
}

// Expects PatternCompositionLock to be held. There is no index to check as in
// flushTestPatternLocked, so the image is shown even when nothing was sent.
void TessalyUserTestPatternInterface::flushLocked(bool sync) {
    bool sent = false;
    if (m_image->dirty && m_image->sendFunction) {
        sent = m_image->sendFunction(*m_image, sync);
        m_image->dirty = false;
    }
    if (sent)
        LOG4CXX_DEBUG(TessalyLoggers::userTestPatternInterface,
                      "flushUserTestPattern: Canvas command execution in engine succeeded.");
    else
        LOG4CXX_WARN(TessalyLoggers::userTestPatternInterface,
                     "flushUserTestPattern: Canvas command execution in engine failed.");
    m_image->show(sync);
}

// The image is hidden before its pixels are wiped. Nothing is sent here; the dirty flag makes the
// next flush send the blank image.
void TessalyUserTestPatternInterface::clearUserTestPattern(bool sync) {
    PatternCompositionLock lock;
    m_image->hide(sync);
    std::memset(m_image->pixels, 0, std::size_t(m_image->stride) * m_image->height);
    m_image->dirty = true;
}

void TessalyUserTestPatternInterface::showUserTestPatternGrid(int, int, int, int, int) {
    notImplemented(TessalyLoggers::userTestPatternInterface,
                   "TessalyUserTestPatternInterface::showUserTestPatternGrid");
}

// Changes pixels in memory only; flushUserTestPattern has to follow to send and show them. Each
// box pixel is added at full strength, 255, and the coverage argument is ignored.
void TessalyUserTestPatternInterface::drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height,
                                                int red, int green, int blue) {
    std::lock_guard<std::mutex> lock(userTestPatternMutex());
    TessalyImage& image = *m_image;
    for (const auto& centre : centres)
        fillBox(
            centre, width, height,
            [&image, red, green, blue](Point<int, 2> pixel, double) {
                image.addColourAt(pixel.x, pixel.y, red, green, blue, 255);
            },
            1.0);
}

void TessalyUserTestPatternInterface::drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    std::lock_guard<std::mutex> lock(userTestPatternMutex());
    TessalyImage& image = *m_image;
    drawLine(
        8, Point<int, 2>(x1, y1), Point<int, 2>(x2, y2), 2.0,
        [&](Point<int, 2> pixel, double coverage) {
            // Coverage is scaled to 255 and rounded, so 0.5 gives lround(127.5) = 128 where
            // drawBoxes passes a constant 255.
            image.addColourAt(pixel.x, pixel.y, red, green, blue, int(std::lround(255.0 * coverage)));
        },
        1.0);
}

bool TessalyUserTestPatternInterface::isUserTestPatternDisplayed() {
    return m_image->isShown();
}

unsigned TessalyUserTestPatternInterface::getBoxLimit() const {
    return 65536;
}

bool TessalyUserTestPatternInterface::showImage(const image_t& image, bool sync) {
    if (image.format() != RGBA_8) {
        LOG4CXX_WARN(TessalyLoggers::userTestPatternInterface, "showImage: image not RGBA.");
        const image_t converted = image.convertTo(RGBA_8);
        // The format check also ends the recursion: only an RGBA_8 image is passed on, and that
        // one takes the direct path.
        if (converted.format() != RGBA_8 || !converted.hasPixels())
            return false;  // nothing a flush could show
        return showImage(converted, sync);
    }
    if (!image.hasPixels())
        return false;
    {
        // Copied under the image's mutex: a compose on another thread reads it.
        std::lock_guard<std::mutex> lock(userTestPatternMutex());
        // Copies from the top left corner: a larger image is cropped, and a smaller one leaves the
        // earlier pixels around it in place.
        const int columns = std::min(image.width(), int(m_image->width));
        const int rows = std::min(image.height(), int(m_image->height));
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* source = image.pixels() + std::size_t(y) * std::size_t(image.width()) * 4;
            std::uint8_t* target = m_image->pixels + std::size_t(y) * m_image->stride;
            for (int x = 0; x < columns; ++x, source += 4, target += 4) {
                // Swaps red and blue: a source pixel 10, 20, 30, 40 is stored as 30, 20, 10, 40.
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
                target[3] = source[3];
            }
        }
        m_image->dirty = true;
    }
    // Runs after the mutex is released. The flush returns nothing, so the true below means that
    // the pixels were copied, not that the send succeeded.
    flushUserTestPattern(sync);
    return true;
}

// --- TessalyCheckPatternInterface ---

TessalyCheckPatternInterface::TessalyCheckPatternInterface(Device* device, TessalyTestPatternInterface* testPattern)
    : CheckPatternInterface(device), m_testPattern(testPattern) {}

TessalyCheckPatternInterface::~TessalyCheckPatternInterface() = default;

void TessalyCheckPatternInterface::displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync, bool,
                                                       bool) {
    // The pointer is not owned and is used without a test, so the test pattern interface must
    // exist for as long as this one is used.
    m_testPattern->displayCheckPattern(xSize, ySize, xShift, yShift, sync);
}

void TessalyCheckPatternInterface::clearCheckPattern(bool) {
    m_testPattern->clearUserTestPattern();
}

// --- TessalyUploadTestPatternInterface ---

TessalyUploadTestPatternInterface::TessalyUploadTestPatternInterface(Device* device,
                                                                     TessalyUserTestPatternInterface* userTestPattern,
                                                                     std::optional<TessalyDmxTag> dmxTag)
    : UploadTestPatternInterface(device), m_userTestPattern(userTestPattern), m_dmxTag(dmxTag) {}

TessalyUploadTestPatternInterface::~TessalyUploadTestPatternInterface() = default;

// A file name is refused before anything changes. The name is stored before the image is shown, so
// it is updated even when showImage returns false and the result is 0.
int TessalyUploadTestPatternInterface::uploadTestPattern(const image_t& image, const std::wstring& fileName,
                                                         const std::wstring& name, int) {
    if (!fileName.empty())
        HALVANE_THROW(DeviceException, L"Deprecated API parameter; filename is no longer accepted, only image_t");
    {
        std::lock_guard<std::mutex> lock(m_nameMutex);
        m_name = name.empty() ? std::wstring(L"Upload") : name;
    }
    return m_userTestPattern->showImage(image, true) ? 1 : 0;
}

std::vector<TestPatternItem> TessalyUploadTestPatternInterface::getAvailableUploadSlots() {
    return {TestPatternItem(firstUploadSlot, uploadedName())};
}

void TessalyUploadTestPatternInterface::removeUploadedTestPattern(int slot) {
    // Without a tag there is no device number to pass to the removal call, so the request is
    // ignored, as it is for another slot.
    if (slot != firstUploadSlot || !m_dmxTag)
        return;
    TSY::RemoveMediaById(1000, m_dmxTag->device);
}

void TessalyUploadTestPatternInterface::reservedUploadOperation() {}

std::wstring TessalyUploadTestPatternInterface::uploadedName() const {
    // The copy is made under the mutex, so the caller's string stays valid while another upload
    // replaces the name.
    std::lock_guard<std::mutex> lock(m_nameMutex);
    return m_name;
}

}  // namespace Halvane
