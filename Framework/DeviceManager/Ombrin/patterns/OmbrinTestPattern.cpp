/*
 * Talks to the projector about its internal patterns and draws ring targets over a set of points
 * through the sprite processor. Internal pattern numbers pass through two virtual conversions, so
 * the cached list, the requests and the notifications all use the converted numbering. Asked-for
 * lists and pushed lists land in the same vector under the observer slot's lock. For the point
 * pattern, the setters record points, colour or the enabled state and then call redraw, which
 * compares them with the map of what was last drawn and chooses between a full reload, a move and
 * a clear.
 */
#include "DeviceManager/Ombrin/patterns/OmbrinTestPattern.h"

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <algorithm>
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinTestPattern");

const char* const kInternalTestPattern = "ITP";
// Odd, so that a target has a centre pixel: 11 / 2 = 5 leaves five pixels on each side of it.
constexpr int kTargetSize = 11;

struct Rgb {
    int red, green, blue;
};

// Values 1 to 7 work as bits, 1 for blue, 2 for green and 4 for red, so 5 = 4 + 1 gives red plus
// blue. 8 is black, and any other value falls back to green.
Rgb componentsOf(int colour) {
    switch (colour) {
    case 1: return {0, 0, 255};
    case 2: return {0, 255, 0};
    case 3: return {0, 255, 255};
    case 4: return {255, 0, 0};
    case 5: return {255, 0, 255};
    case 6: return {255, 255, 0};
    case 7: return {255, 255, 255};
    case 8: return {0, 0, 0};
    default: return {0, 255, 0};
    }
}
}  // namespace

// The handler set is built from the member, not from the parameter, which has already been moved
// from. This relies on m_interpreter being declared before m_handlers in the class.
OmbrinTestPattern::OmbrinTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                     std::shared_ptr<OmbrinSpriteProcessor> sprites)
    : TestPatternInterface(device), m_interpreter(std::move(interpreter)), m_sprites(std::move(sprites)),
      m_handlers(m_interpreter) {
    // Without a shared processor it makes one on the same interpreter, so the version check below
    // always has an object to ask.
    if (!m_sprites)
        m_sprites = std::make_shared<OmbrinSpriteProcessor>(m_interpreter);
    m_movesSupported = m_sprites->getVersion() > 1;
}

OmbrinTestPattern::OmbrinTestPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : OmbrinTestPattern(nullptr, std::move(interpreter), nullptr) {
    m_constructionFlag = constructionFlag;
}

OmbrinTestPattern::OmbrinTestPattern(Device* device, bool /*constructionFlag*/)
    : OmbrinTestPattern(device, Ombrin::makeInterpreterFor(device), nullptr) {}

OmbrinTestPattern::~OmbrinTestPattern() {
    // The installed handler captures this, so it is removed before the members it uses are
    // destroyed.
    m_handlers.removeAll();
}

void OmbrinTestPattern::deregisterObserver(Observer* observer) {
    m_observer.forget(observer);
    TestPatternInterface::deregisterObserver(observer);
}

// Observers that are not TestPatternObservers are ignored entirely: no slot, no base registration
// and no listener. For the others, the slot is filled and the handler installed before the
// projector is asked to send notifications, so the first one finds both in place.
void OmbrinTestPattern::registerObserver2(Observer* observer) {
    auto* patterns = dynamic_cast<TestPatternObserver*>(observer);
    if (!patterns)
        return;
    m_observer.set(patterns);
    TestPatternInterface::registerObserver2(observer);
    m_handlers.installOnce({{kInternalTestPattern, [this](const Jaydev::DeviceMessage& m) { onTestPattern(m); }}});
    registerListeners();
}

void OmbrinTestPattern::registerListeners() {
    Ombrin::sendListenerMessages(*m_interpreter, {kInternalTestPattern}, "addListener");
}

void OmbrinTestPattern::updateObservers() {
    LOG4CXX_WARN(logger, "OmbrinTestPattern::updateObservers() : Should not reach this point.");
    registerListeners();
    Ombrin::sendListenerMessages(*m_interpreter, {kInternalTestPattern}, "removeListener");
}

int OmbrinTestPattern::getInternalTestPattern() {
    LOG4CXX_DEBUG(logger, "OmbrinTestPattern::getInternalTestPattern()");
    // A null result reads as 0, which isInternalTestPatternShowing takes as no pattern.
    const Json::Value result = Ombrin::getResult(*m_interpreter, kInternalTestPattern);
    if (result.isNull())
        return 0;
    return toHalvaneTestPatternNumber(Ombrin::readInt(result));
}

void OmbrinTestPattern::setInternalTestPattern(unsigned number) {
    bool empty = false;
    {
        // The lock covers just the check and is released before the list is fetched, so it is not
        // held while waiting for the projector's reply.
        auto lock = m_observer.lock();
        empty = m_internalTestPatterns.empty();
    }
    if (empty)
        getInternalTestPatternList();
    int chosen = int(number);
    {
        auto lock = m_observer.lock();
        // The number is compared with the list in converted numbering and turned into the
        // projector's own just before sending. With a list of 0, 3 and 7, asking for 5 sends the
        // native form of 0.
        const bool offered = std::any_of(m_internalTestPatterns.begin(), m_internalTestPatterns.end(),
                                         [chosen](const TestPatternItem& item) { return item.first == chosen; });
        if (!offered)
            chosen = 0;
    }
    m_interpreter->sendMsgAndCatchExceptions(Jaydev::DeviceMessage::CreateObjMsg(
        kInternalTestPattern, "set", Json::Value(toNativeTestPatternNumber(chosen))));
}

const std::vector<TestPatternItem>& OmbrinTestPattern::getInternalTestPatternList() {
    LOG4CXX_DEBUG(logger, "OmbrinTestPattern::getInternalTestPatternList()");
    const Jaydev::DeviceMessage reply = m_interpreter->sendMsg("getProperties", kInternalTestPattern);
    const Json::Value result = Ombrin::resultOf(reply);
    if (result.isNull()) {
        Ombrin::warnNullOrError(logger, reply);
    } else if (result.isObject() && result.isMember("list")) {
        // The list is parsed before the lock is taken and the old entries are cleared. A reply
        // that is null or has no "list" leaves the earlier entries in place, and those are what
        // the caller gets.
        const std::vector<TestPatternItem> items = Ombrin::readPairList(result["list"]);
        auto lock = m_observer.lock();
        m_internalTestPatterns.clear();
        for (const TestPatternItem& item : items)
            addTestPattern(item.first, item.second);
    } else {
        LOG4CXX_DEBUG(logger, "TestPatternList is Empty and won't be initialized");
    }
    return m_internalTestPatterns;
}

void OmbrinTestPattern::addTestPattern(int number, const std::wstring& name) {
    m_internalTestPatterns.emplace_back(number, name);
}

void OmbrinTestPattern::onTestPattern(const Jaydev::DeviceMessage& message) {
    // Held for the whole handler, so the list and the current observer cannot change between the
    // steps below.
    auto lock = m_observer.lock();
    const Json::Value params = message.getParams();
    if (!params.isObject())
        return;
    if (params.isMember("list")) {
        Ombrin::runHandlerStep(logger, "OmbrinTestPattern list", [&] {
            // Through addTestPattern, as a list that was asked for: a derived class maps the
            // projector's numbers to the indexes the list holds.
            const std::vector<TestPatternItem> items = Ombrin::readPairList(params["list"]);
            m_internalTestPatterns.clear();
            for (const TestPatternItem& item : items)
                addTestPattern(item.first, item.second);
            if (TestPatternObserver* observer = m_observer.current())
                observer->patternListChanged(m_internalTestPatterns);
        });
    }
    // Handled after "list", so a message carrying both has its value looked up in the new list.
    if (params.isMember("value")) {
        Ombrin::runHandlerStep(logger, "OmbrinTestPattern value", [&] {
            const int value = toHalvaneTestPatternNumber(Ombrin::readInt(params["value"]));
            // The observer receives a position in the list, not a pattern number: with entries 0,
            // 3 and 7, a value of 7 is reported as index 2. A value missing from the list is
            // logged and reported as index 0.
            const auto found = std::find_if(m_internalTestPatterns.begin(), m_internalTestPatterns.end(),
                                            [value](const TestPatternItem& item) { return item.first == value; });
            unsigned index = 0;
            if (found == m_internalTestPatterns.end())
                LOG4CXX_WARN(logger, "MISMATCHED ITP LIST AND PROJECTOR VALUE");
            else
                index = unsigned(found - m_internalTestPatterns.begin());
            if (TestPatternObserver* observer = m_observer.current())
                observer->patternChanged(index);
        });
    }
    if (params.isMember("enabled")) {
        Ombrin::runHandlerStep(logger, "OmbrinTestPattern enabled", [&] {
            const bool enabled = Ombrin::readBool(params["enabled"]);
            if (TestPatternObserver* observer = m_observer.current())
                observer->enabledChanged(enabled);
        });
    }
}

bool OmbrinTestPattern::isInternalTestPatternShowing() {
    return getInternalTestPattern() > 0;
}

void OmbrinTestPattern::clearPointTestPattern() {
    m_sprites->clearPixmaps(OmbrinSpriteProcessor::warpLocationPost());
    // The loaded pixmaps are gone, so the next redraw has to load and draw again instead of moving
    // sprites.
    m_needsFullRedraw = true;
}

void OmbrinTestPattern::setPointTestPatternColor(TestPatternColour colour) {
    // Set before redraw, because a move keeps the pixmap already loaded and would leave the old
    // colour showing.
    m_needsFullRedraw = true;
    m_colour = colour;
    redraw();
}

void OmbrinTestPattern::enablePointTestPattern(bool enabled) {
    m_enabled = enabled;
    if (enabled)
        redraw();
    else
        clearPointTestPattern();
}

void OmbrinTestPattern::addPointTestPattern(const std::vector<Point<int, 2>>& points) {
    setPointTestPattern(points);
}

void OmbrinTestPattern::setPointTestPattern(const std::vector<Point<int, 2>>& points) {
    if (&points != &m_points)
        m_points = points;
    redraw();
}

Ombrin::BoxToDraw OmbrinTestPattern::getPointTarget(int colour, int size) {
    const auto cached = m_targets.find(colour);
    if (cached != m_targets.end())
        return cached->second;
    const Rgb rgb = componentsOf(colour);
    // The same setting supplies the default encoding in the processor's Details. Hex text is
    // appended pixel by pixel, while the other form collects all pixels and packs them once.
    const bool hex = OmbrinSpriteProcessor::defaultDataEncoding() == "hex";
    std::vector<std::uint16_t> pixels;
    std::string data;
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            // The distance to the nearest edge numbers the rings from 0 outside. Even rings are
            // coloured and odd ones have alpha 0. For size 11, pixel (2, 7) gives min(2, 7, 8, 3)
            // = 2 and is coloured, while the centre (5, 5) gives 5 and is transparent.
            const int ring = std::min({r, c, size - 1 - r, size - 1 - c});
            const bool coloured = ring % 2 == 0;
            const int red = coloured ? rgb.red : 0, green = coloured ? rgb.green : 0, blue = coloured ? rgb.blue : 0;
            const int alpha = coloured ? 1 : 0;
            if (hex)
                data += Ombrin::packColoursAsHexString(red, green, blue, alpha);
            else
                pixels.push_back(Ombrin::packColoursAsRGB5551(red, green, blue, alpha));
        }
    }
    if (!hex)
        data = Ombrin::packUint16CollectionAsBase64(pixels);
    const Ombrin::BoxToDraw target(size, size, data, Ombrin::PixelColour(255, 255, 255, 1));
    m_targets.emplace(colour, target);
    return target;
}

void OmbrinTestPattern::redraw() {
    // Counts the sprites of the last drawing, so it must be taken before the map is changed below.
    std::size_t count = 0;
    for (const auto& entry : m_drawMap)
        count += entry.second.size();
    const std::string& post = OmbrinSpriteProcessor::warpLocationPost();
    if (m_enabled && !m_points.empty()) {
        std::vector<Point<int, 2>> positions;
        positions.reserve(m_points.size());
        // Sprites are placed by their top-left corner, so each point is shifted by half a target:
        // (100, 50) becomes (95, 45), which puts the centre pixel on the point.
        for (const Point<int, 2>& p : m_points)
            positions.emplace_back(p.x - kTargetSize / 2, p.y - kTargetSize / 2);
        const Ombrin::BoxToDraw target = getPointTarget(m_colour, kTargetSize);
        // Moving needs exactly one existing sprite per point, so a changed number of points forces
        // a full redraw.
        if (m_needsFullRedraw || !m_movesSupported || count != m_points.size()) {
            m_drawMap.clear();
            clearPointTestPattern();
            m_drawMap[target] = positions;
            // After a failed draw the emptied map makes the count 0, so the next redraw with
            // points takes this branch again even though the flag is reset below.
            if (!m_sprites->prepareDrawBoxesRequest(m_drawMap, post, false))
                m_drawMap.clear();
        } else {
            // The cached target gives the same key as the last full draw, so the new positions
            // replace the old ones and the map keeps a single entry.
            m_drawMap[target] = positions;
            m_sprites->prepareMoveSprites(0, int(count), m_drawMap, post, true);
        }
    } else if (count > 0) {
        clearPointTestPattern();
        m_drawMap.clear();
    }
    // Reset last, because clearPointTestPattern sets it again on the way through.
    m_needsFullRedraw = false;
}
