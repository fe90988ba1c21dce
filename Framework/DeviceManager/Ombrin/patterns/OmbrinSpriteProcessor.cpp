/*
 * Turns boxes, lines and ready-made pixmaps into JSON requests for the projector's sprite engine
 * and reads back the identifiers it answers with. A box drawing passes through loadFitted, which
 * fits the boxes to the constraints and loads them as pixmaps, then drawFitted, which places them
 * under identifiers counted up from the first. The version asked for at construction decides
 * whether vertical repeat and subliminal drawing are available. The mutex guards the constraints,
 * the subliminal flag and the default warp location, which are copied out so that no request is
 * sent while it is held.
 */
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"

#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/Base64.h"
#include "Common/HalvaneException.h"
#include "Communicator/DeviceException.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "devflags/DeveloperSettings.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <algorithm>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinSpriteProcessor");

// Must stay above the variant, whose default function reads it: objects in one file are
// constructed in the order of their definitions.
const DeveloperSettings::Boolean deviceSpritesUseHexEncoding("device_spritesUseHexEncoding");
// The variant's switch defaults to the device's one, asked at every read.
const DeveloperSettings::Boolean daventaSpritesUseHexEncoding("daventa_spritesUseHexEncoding",
                                                              DeveloperSettings::Boolean::DefaultFunction([] {
                                                                  return deviceSpritesUseHexEncoding.value();
                                                              }));

using Ombrin::BoxMap;
using Ombrin::SpriteToDraw;

// The sprite element of a drawSprites request.
Json::Value spriteElement(const SpriteToDraw& sprite) {
    Json::Value element(Json::objectValue);
    element["pid"] = sprite.id;
    element["top"] = sprite.location.y;
    element["left"] = sprite.location.x;
    // The key is left out for a sprite without repeats. A repeat of 9 means ten rows in all, the
    // pixmap's own and nine more.
    if (sprite.repeat > 0)
        element["vRepeat"] = sprite.repeat;
    return element;
}

Json::Value spriteArray(const std::vector<SpriteToDraw>& sprites) {
    Json::Value array(Json::arrayValue);
    for (const SpriteToDraw& sprite : sprites)
        array.append(spriteElement(sprite));
    return array;
}

Json::Value locationRequest(const std::string& location) {
    Json::Value params(Json::objectValue);
    params["location"] = location;
    params["sync"] = true;
    return params;
}

// The packed repeat form holds identifiers 0 to 31 and repeats 0 to 255.
bool fitsPackedRepeatForm(const std::vector<SpriteToDraw>& sprites) {
    // Checked before packing because encodeSpriteDataAsBase64String masks the identifier to five
    // bits: 32 would turn into 0 and place another pixmap. An empty list fits.
    return std::all_of(sprites.begin(), sprites.end(), [](const SpriteToDraw& s) {
        return s.id >= 0 && s.id <= 0x1F && s.repeat >= 0 && s.repeat <= 0xFF;
    });
}

// Counts placements and not box definitions: two entries with 3 and 5 locations give 8.
std::size_t locationCount(const BoxMap& boxes) {
    std::size_t count = 0;
    for (const auto& entry : boxes)
        count += entry.second.size();
    return count;
}

}  // namespace

const char* const OmbrinSpriteProcessor::DEFAULT_DRAW_COLOUR = "FFFFFF";

OmbrinSpriteProcessor::OmbrinSpriteProcessor(std::shared_ptr<Jaydev::JsonInterpreter> jsonInterpreter)
    : interpreter(std::move(jsonInterpreter)), m_defaultWarpLocation(warpLocationPre()) {
    constraints.maxBoxSizeRepeat = &OmbrinSpriteProcessor::getMaxBoxSizeRepeat;
    constraints.maxBoxSize = &OmbrinSpriteProcessor::getMaxBoxSize;
    constraints.scaleRatio = &OmbrinSpriteProcessor::getScaleRatio;
    // The member is tested because the parameter has been moved from. The other methods use
    // interpreter without a check and rely on this throw.
    if (!interpreter)
        throw HalvaneException(L"jsonInterpreter cannot be null!");
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:version", Json::Value());
    if (!reply.isResultNullOrError()) {
        const Json::Value result = reply.getParams();
        // A reply that is not an object counts as version 0, and so does an object without the
        // key, since jsoncpp reads a missing value as 0.
        version = result.isObject() ? result["version"].asInt() : 0;
        LOG4CXX_INFO(logger, "Sprite processor running with version: " << version);
    } else {
        // A failed request does not stop construction: version keeps its initial value and the
        // processor remains usable for other requests.
        LOG4CXX_ERROR(logger, "Request for Sprite Version failed");
    }
    // Derived once from the version and combined with the caller's verticalRepeat in the prepare
    // methods, so asking for repeats on version 2 falls back to full-height pixmaps.
    supportsVRepeat = version > 2;
}

// Written by hand because a std::mutex cannot be copied: the new object has its own and locks only
// the source's. Both processors then talk through the same interpreter.
OmbrinSpriteProcessor::OmbrinSpriteProcessor(const OmbrinSpriteProcessor& other)
    : interpreter(other.interpreter), version(other.version), supportsVRepeat(other.supportsVRepeat) {
    std::lock_guard<std::mutex> lock(other.m_mutex);
    subliminalEnabled = other.subliminalEnabled;
    m_defaultWarpLocation = other.m_defaultWarpLocation;
    constraints = other.constraints;
}

OmbrinSpriteProcessor& OmbrinSpriteProcessor::operator=(const OmbrinSpriteProcessor& other) {
    // Without this test a self-assignment would lock the same mutex twice, which std::mutex does
    // not allow.
    if (this == &other)
        return *this;
    // Taking both locks in one step avoids a deadlock when two threads assign a pair of processors
    // to each other in opposite directions.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    interpreter = other.interpreter;
    version = other.version;
    supportsVRepeat = other.supportsVRepeat;
    subliminalEnabled = other.subliminalEnabled;
    m_defaultWarpLocation = other.m_defaultWarpLocation;
    constraints = other.constraints;
    return *this;
}

OmbrinSpriteProcessor::~OmbrinSpriteProcessor() = default;

// The string lives inside the function so that it exists at the first call, even during static
// initialisation, and the returned reference stays valid afterwards.
const std::string& OmbrinSpriteProcessor::warpLocationPre() {
    static const std::string location = "pre";
    return location;
}

const std::string& OmbrinSpriteProcessor::warpLocationPost() {
    static const std::string location = "post";
    return location;
}

// Reads the switch on each call, so a change affects the next encoding and not the data already
// encoded.
std::string OmbrinSpriteProcessor::defaultDataEncoding() {
    return daventaSpritesUseHexEncoding.value() ? "hex" : "base64";
}

void OmbrinSpriteProcessor::setDefaultWarpLocation(const std::string& location) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only two values are ever stored: any text other than "pre", the empty one included, selects
    // "post".
    m_defaultWarpLocation = location == warpLocationPre() ? warpLocationPre() : warpLocationPost();
}

std::string OmbrinSpriteProcessor::defaultWarpLocation() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_defaultWarpLocation;
}

bool OmbrinSpriteProcessor::setSubliminalEnabled(bool enabled) {
    // Below version 3 the call is refused for both true and false and the flag keeps its value.
    // Callers learn this only from the return value.
    if (version < 3)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    subliminalEnabled = enabled;
    return true;
}

bool OmbrinSpriteProcessor::isSubliminalEnabled() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return subliminalEnabled;
}

// Replaces the whole set at once. A drawing that has already taken its copy finishes with the old
// constraints.
void OmbrinSpriteProcessor::setSpriteConstraints(const SpriteProcessorConstraints& replacement) {
    std::lock_guard<std::mutex> lock(m_mutex);
    constraints = replacement;
}

SpriteProcessorConstraints OmbrinSpriteProcessor::spriteConstraints() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return constraints;
}

bool OmbrinSpriteProcessor::clearPixmaps(const std::string& location) {
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:clearPixmaps", locationRequest(location));
    // Only an error reply is a failure here. A null result passes, unlike in loadPixmaps and
    // sendDrawSprites, which need a number back.
    if (reply.isResultError()) {
        LOG4CXX_WARN(logger, "sprites:clearPixmaps error.\n");
        return false;
    }
    return true;
}

bool OmbrinSpriteProcessor::clearSprites(const std::string& location) {
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:clearSprites", locationRequest(location));
    if (reply.isResultError()) {
        LOG4CXX_WARN(logger, "sprites:clearSprites error.\n");
        return false;
    }
    return true;
}

bool OmbrinSpriteProcessor::showSprites(const std::string& location) {
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:showSprites", locationRequest(location));
    if (reply.isResultError()) {
        LOG4CXX_WARN(logger, "sprites:showSprites error. Response: " << reply.toString() << "\n");
        return false;
    }
    return true;
}

bool OmbrinSpriteProcessor::hideSprites(const std::string& location) {
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:hideSprites", locationRequest(location));
    if (reply.isResultError()) {
        LOG4CXX_WARN(logger, "sprites:hideSprites error. Message: " << reply.toString() << "\n");
        return false;
    }
    return true;
}

// Returns the number the engine answers with, which callers use as the identifier of the first
// pixmap, or -1 on failure. All pixmaps in one request share the location, format and encoding
// from details.
int OmbrinSpriteProcessor::loadPixmaps(const Json::Value& pixmaps, const Details& details) {
    Json::Value params(Json::objectValue);
    params["location"] = details.location;
    params["format"] = details.format;
    params["encoding"] = details.encoding;
    params["pixmaps"] = pixmaps;
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:loadPixmaps", params);
    const Json::Value result = reply.getParams();
    // The null test matters because jsoncpp converts null to 0, which would pass for a valid
    // identifier. The convertibility test keeps asInt from throwing on text or an object.
    if (reply.isResultNullOrError() || !result.isConvertibleTo(Json::intValue)) {
        LOG4CXX_WARN(logger, "sprites:loadPixmaps error. Response: " << reply.toString() << "\n");
        return -1;
    }
    return result.asInt();
}

int OmbrinSpriteProcessor::drawSprites(Json::Value parameters) {
    return sendDrawSprites(std::move(parameters), isSubliminalEnabled());
}

// The subliminal flag is a parameter so that a drawing made of several requests can use the value
// read at its start. The request is taken by value, so the added keys do not reach the caller's
// object.
int OmbrinSpriteProcessor::sendDrawSprites(Json::Value parameters, bool subliminal) {
    parameters["sync"] = true;
    parameters["subliminal"] = subliminal;
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:drawSprites", parameters);
    const Json::Value result = reply.getParams();
    if (reply.isResultNullOrError() || !result.isConvertibleTo(Json::intValue)) {
        LOG4CXX_WARN(logger, "sprites:drawSprites error. Response: " << reply.toString() << "\n");
        return -1;
    }
    return result.asInt();
}

bool OmbrinSpriteProcessor::moveSprites(Json::Value parameters) {
    parameters["sync"] = true;
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:moveSprites", parameters);
    if (reply.isResultError()) {
        LOG4CXX_WARN(logger, "sprites:moveSprites error. Response: " << reply.toString() << "\n");
        return false;
    }
    return true;
}

bool OmbrinSpriteProcessor::sendDrawLinesRequest(const Json::Value& lines, const std::string& location) {
    // An empty list sends nothing and reports false, the same result as a refused request.
    if (lines.empty())
        return false;
    Json::Value params(Json::objectValue);
    params["location"] = location;
    // A colour for the request as a whole; the elements built by prepareDrawLinesRequest also
    // carry their own.
    params["color"] = DEFAULT_DRAW_COLOUR;
    params["lines"] = lines;
    params["sync"] = true;
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsg("sprites:drawLines", params);
    if (reply.isResultError()) {
        LOG4CXX_WARN(logger, "sprites:drawLines error. Response: " << reply.toString() << "\n");
        return false;
    }
    return true;
}

// Loads and draws in one call. False covers an empty map, a failed load and a failed draw, while
// too many locations raise an exception before anything is sent.
bool OmbrinSpriteProcessor::prepareDrawBoxesRequest(const BoxMap& boxes, const std::string& location,
                                                    bool verticalRepeat) {
    if (boxes.empty())
        return false;
    if (locationCount(boxes) > std::size_t(MAX_NUMBER_OF_SPRITES))
        HALVANE_THROW(DeviceException, L"This projector can draw at most " + std::to_wstring(MAX_NUMBER_OF_SPRITES) +
                                           L" objects. Increase the size of the points being drawn or the space "
                                           L"between them.");
    SpriteProcessorConstraints constraints;
    bool subliminal = false;
    {
        // Both settings are copied under one lock so that they belong to the same moment. The
        // block ends before the requests, so setters need not wait for the projector.
        std::lock_guard<std::mutex> lock(m_mutex);
        constraints = this->constraints;
        subliminal = subliminalEnabled;
    }
    // Loading and drawing must get the same value: one-row pixmaps drawn without repeats would
    // shrink each box to a single line.
    const bool repeat = verticalRepeat && supportsVRepeat;
    BoxMap fitted;
    const int first = loadFitted(boxes, fitted, location, repeat, constraints);
    if (first < 0)
        return false;
    return drawFitted(first, fitted, location, repeat, subliminal) >= 0;
}

// First half of a drawing in two steps: fitted receives the boxes as loaded, and the return is the
// first pixmap's identifier or -1. Pass both on to prepareDrawSprites.
int OmbrinSpriteProcessor::prepareLoadPixmaps(const BoxMap& boxes, BoxMap& fitted, const std::string& location,
                                              bool verticalRepeat) {
    return loadFitted(boxes, fitted, location, verticalRepeat && supportsVRepeat, spriteConstraints());
}

int OmbrinSpriteProcessor::loadFitted(const BoxMap& boxes, BoxMap& fitted, const std::string& location, bool repeat,
                                      const SpriteProcessorConstraints& constraints) {
    scaleAndEncode(constraints, boxes, fitted, repeat);
    Json::Value pixmaps(Json::arrayValue);
    for (const auto& entry : fitted) {
        Json::Value pixmap(Json::objectValue);
        pixmap["width"] = entry.first.width;
        // With repeat a single row is loaded and drawFitted stretches it: a box 10 high becomes a
        // pixmap 1 high placed with a repeat of 9.
        pixmap["height"] = repeat ? 1 : entry.first.height;
        pixmap["data"] = entry.first.data;
        pixmaps.append(pixmap);
    }
    Details details;
    details.location = location;
    return loadPixmaps(pixmaps, details);
}

// No fitting takes place here, so boxes has to be the map filled by prepareLoadPixmaps, unchanged,
// and verticalRepeat the value given there.
int OmbrinSpriteProcessor::prepareDrawSprites(int firstPixmap, int /*expectedCount*/, const BoxMap& boxes,
                                              const std::string& location, bool verticalRepeat) {
    return drawFitted(firstPixmap, boxes, location, verticalRepeat && supportsVRepeat, isSubliminalEnabled());
}

int OmbrinSpriteProcessor::drawFitted(int firstPixmap, const BoxMap& boxes, const std::string& location, bool repeat,
                                      bool subliminal) {
    std::vector<SpriteToDraw> sprites;
    int pixmap = firstPixmap;
    // Identifiers are counted up in map order, the order in which loadFitted listed the pixmaps.
    // With a first identifier of 7, the third entry is drawn as 9 at each of its locations.
    for (const auto& entry : boxes) {
        for (const Point<int, 2>& at : entry.second)
            sprites.push_back({pixmap, repeat ? entry.first.height - 1 : 0, at});
        ++pixmap;
    }
    // Sorting has to follow the numbering: each sprite already carries its pixmap identifier, so a
    // new order cannot mix up shapes and places.
    sortSprites(sprites);
    Json::Value params(Json::objectValue);
    // The packed repeat form cannot carry large identifiers or repeats: those go as elements.
    if (daventaSpritesUseHexEncoding.value() || (repeat && !fitsPackedRepeatForm(sprites))) {
        params["sprites"] = spriteArray(sprites);
        params["pid"] = 0;
    } else {
        params["encoding"] = "base64";
        params["packed"] = encodeSpriteDataAsBase64String(sprites, repeat);
    }
    params["location"] = location;
    return sendDrawSprites(params, subliminal);
}

bool OmbrinSpriteProcessor::prepareMoveSprites(int firstSprite, int /*expectedCount*/, const BoxMap& boxes,
                                               const std::string& location, bool verticalRepeat) {
    if (boxes.empty())
        return false;
    const bool repeat = verticalRepeat && supportsVRepeat;
    BoxMap fitted;
    scaleAndEncode(spriteConstraints(), boxes, fitted, repeat);
    std::vector<SpriteToDraw> moves;
    int sprite = firstSprite;
    // Each location takes the next identifier, so entries with 2 and 3 locations starting at 10
    // use 10 to 14. Numbering before the sort keeps every identifier with its location.
    for (const auto& entry : fitted)
        for (const Point<int, 2>& at : entry.second)
            moves.push_back({sprite++, 0, at});
    sortSprites(moves);
    Json::Value params(Json::objectValue);
    if (daventaSpritesUseHexEncoding.value()) {
        Json::Value array(Json::arrayValue);
        for (const SpriteToDraw& move : moves) {
            Json::Value element(Json::objectValue);
            element["sid"] = move.id;
            element["top"] = move.location.y;
            element["left"] = move.location.x;
            array.append(element);
        }
        params["encoding"] = "hex";
        params["moves"] = array;
    } else {
        params["encoding"] = "base64";
        // Moves have no repeat, so the plain form is used, in which the identifier has the whole
        // first word.
        params["packed"] = encodeSpriteDataAsBase64String(moves, false);
    }
    params["location"] = location;
    return moveSprites(params);
}

bool OmbrinSpriteProcessor::prepareDrawLinesRequest(std::vector<Ombrin::LineToDraw>& lines,
                                                    const std::string& location) {
    // These calls work on the caller's own vector, so their changes remain visible after the
    // return.
    normalizeLines(lines);
    removeDuplicates(lines);
    sortLines(lines);
    Json::Value array(Json::arrayValue);
    for (const Ombrin::LineToDraw& line : lines) {
        Json::Value element(Json::objectValue);
        element["top"] = line.top;
        element["left"] = line.left;
        element["bottom"] = line.bottom;
        element["right"] = line.right;
        element["color"] = line.colour;
        array.append(element);
    }
    return sendDrawLinesRequest(array, location);
}

int OmbrinSpriteProcessor::draw(const std::vector<PixmapPlop>& placements, const Details& details) {
    // Read once before the loads, so a change made meanwhile does not affect this drawing.
    const bool subliminal = isSubliminalEnabled();
    std::vector<SpriteToDraw> sprites;
    bool loadFailed = false;
    for (const PixmapPlop& placement : placements) {
        Json::Value pixmap(Json::objectValue);
        pixmap["width"] = placement.width;
        pixmap["height"] = placement.height;
        pixmap["data"] = placement.data;
        // Each placement is loaded in a request of its own, so its identifier comes straight from
        // the reply and need not be counted up as in drawFitted.
        Json::Value pixmaps(Json::arrayValue);
        pixmaps.append(pixmap);
        const int id = loadPixmaps(pixmaps, details);
        if (id < 0) {
            // A sprite of identifier -1 would place whatever the engine makes of it.
            loadFailed = true;
            // The remaining placements are still loaded and drawn, but loadFailed makes the final
            // result -1, so -1 does not mean that nothing is on screen.
            continue;
        }
        for (const Point<int, 2>& at : placement.locations)
            sprites.push_back({id, placement.verticalRepeat, at});
    }
    // Reached with no sprites when there are no placements, when none has a location or when no
    // placement with locations could be loaded. No draw request is sent then.
    if (sprites.empty())
        return -1;
    sortSprites(sprites);
    Json::Value params(Json::objectValue);
    params["sprites"] = spriteArray(sprites);
    params["location"] = details.location;
    params["pid"] = 0;
    params["sync"] = details.sync;
    params["subliminal"] = details.subliminal;
    const int first = sendDrawSprites(params, subliminal);
    return loadFailed ? -1 : first;
}

// No exception leaves this function: a failure is logged and gives an empty string, which callers
// have to check for.
std::string OmbrinSpriteProcessor::encodeAsPixmap(const image_t& image, const std::string& encoding) {
    try {
        return encoding == "hex" ? Ombrin::encodeImageAsHexRGB5551(image) : Ombrin::encodeImageAsBase64RGB5551(image);
    } catch (...) {
        LOG4CXX_ERROR(logger, "Error encoding image as pixmap");
        return std::string();
    }
}

std::string OmbrinSpriteProcessor::getLengthEncodedColour(int count, const Ombrin::PixelColour& colour,
                                                          const std::string& encoding) {
    if (count <= 0)
        return std::string();
    // Hex text has a fixed form per pixel, so a run is the text of one pixel repeated count times.
    if (encoding == "hex") {
        const std::string one = Ombrin::packColoursAsHexString(colour.red, colour.green, colour.blue, colour.alpha);
        std::string text;
        text.reserve(one.size() * std::size_t(count));
        for (int i = 0; i < count; ++i)
            text += one;
        return text;
    }
    // The run is packed as a whole because base64 groups three bytes and a pixel has two: joining
    // pixels encoded one by one would put padding in the middle. Three pixels are 6 bytes and give
    // 8 characters.
    return Ombrin::packUint16CollectionAsBase64(std::vector<std::uint16_t>(
        std::size_t(count), Ombrin::packColoursAsRGB5551(colour.red, colour.green, colour.blue, colour.alpha)));
}

std::string OmbrinSpriteProcessor::getLengthEncodedColour(int count, const Ombrin::PixelColour& colour) {
    return getLengthEncodedColour(count, colour, defaultDataEncoding());
}

std::vector<Ombrin::PixelColour> OmbrinSpriteProcessor::decodePixmapsDataFromBase64String(const std::string& text) {
    const std::string bytes = Ombrin::unpackUint16CollectionFromBase64(text);
    std::vector<Ombrin::PixelColour> colours;
    // Two bytes make one colour, low byte first, so the bytes 0x34 0x12 are read as 0x1234. An odd
    // byte at the end is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint16_t value = std::uint16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
        Ombrin::PixelColour colour;
        Ombrin::unpackColoursFromRGB5551(value, colour.red, colour.green, colour.blue, colour.alpha);
        colours.push_back(colour);
    }
    return colours;
}

std::vector<OmbrinSpriteProcessor::SpriteLocation> OmbrinSpriteProcessor::decodeSpriteDataFromBase64String(
    const std::string& text) {
    const std::string bytes = Common::base64Decode(text);
    const auto word = [&bytes](std::size_t at) {
        return std::uint16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
    };
    std::vector<SpriteLocation> records;
    // A record is three words in the order identifier, top, left, as the encoder writes them. In
    // the repeat form the first word still holds identifier and repeat together. An incomplete
    // record at the end is dropped.
    for (std::size_t i = 0; i + 6 <= bytes.size(); i += 6)
        records.push_back({word(i), word(i + 2), word(i + 4)});
    return records;
}

std::string OmbrinSpriteProcessor::encodeSpriteDataAsBase64String(const std::vector<SpriteToDraw>& sprites,
                                                                  bool repeatForm) {
    std::vector<std::uint16_t> words;
    words.reserve(sprites.size() * 3);
    for (const SpriteToDraw& sprite : sprites) {
        // The repeat form puts the identifier in the low five bits and the repeat in the high
        // byte: identifier 3 with repeat 9 gives 0x0903. The plain form drops the repeat, so
        // callers use it only where repeats are 0.
        const unsigned id =
            repeatForm ? ((unsigned(sprite.id) & 0x1Fu) | (unsigned(sprite.repeat) << 8)) : unsigned(sprite.id);
        words.push_back(std::uint16_t(id));
        // Top comes before left. Coordinates are stored modulo 65536, so -1 is written as 65535.
        words.push_back(std::uint16_t(sprite.location.y));
        words.push_back(std::uint16_t(sprite.location.x));
    }
    return Ombrin::packUint16CollectionAsBase64(words);
}
