#pragma once

#include "DeviceManager/Ombrin/patterns/DrawingTypes.h"
#include "Common/Point.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}
namespace Json {
class Value;
}
class image_t;
namespace Ombrin {
/// Boxes to draw, each with the top-left corners at which it is placed.
using BoxMap = std::map<BoxToDraw, std::vector<Point<int, 2>>>;
}  // namespace Ombrin

/// The limits the sprite processor fits boxes to; a projector variant may replace them.
struct SpriteProcessorConstraints {
    /// (number of box definitions, vertical repeat) -> the largest box size.
    std::function<int(int boxDefinitions, bool verticalRepeat)> maxBoxSizeRepeat;
    /// (number of box definitions) -> the largest box size.
    std::function<int(int boxDefinitions)> maxBoxSize;
    /// (boxes, vertical repeat) -> the factor by which the boxes must shrink to fit.
    std::function<double(const Ombrin::BoxMap& boxes, bool verticalRepeat)> scaleRatio;
};

/// The client of one projector's sprite engine, over the projector's shared interpreter.
///
/// Thread rule: any thread may call it. The engine version and the vertical-repeat flag are
/// fixed at construction; the default warp location, the subliminal flag and the constraints
/// are guarded by a mutex of the processor's own, so a draw that switches them and patterns
/// that draw from other threads read either the old or the new value.
class OmbrinSpriteProcessor {
public:
    /// A pixmap: `verticalRepeat` extra copies are drawn directly below it (0: drawn once).
    struct Pixmap {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t verticalRepeat = 0;
        std::string data;
    };
    /// A pixmap and the top-left corners at which it is placed.
    struct PixmapPlop : Pixmap {
        std::vector<Point<int, 2>> locations;
    };
    /// How pixmaps are loaded and sprites drawn.
    struct Details {
        std::string format = "RGBA5551";
        std::string encoding = defaultDataEncoding();
        std::string location = "pre";
        bool subliminal = false;
        bool sync = true;
    };
    /// One packed sprite record as read back: identifier word, top, left.
    struct SpriteLocation {
        std::uint16_t id = 0;
        std::uint16_t top = 0;
        std::uint16_t left = 0;
    };

    static constexpr int MAX_NUMBER_OF_SPRITES = 4096;
    static constexpr int MAX_NUMBER_OF_PIXELS = 1024;
    static constexpr int MAX_SPRITE_WIDTH = 63;
    static constexpr int ALIGNMENT_MULTIPLE = 4;
    static const char* const DEFAULT_DRAW_COLOUR;  // "FFFFFF"

    /// Reads the engine version with "sprites:version" (0 when that fails). A null
    /// interpreter raises HalvaneException "jsonInterpreter cannot be null!".
    explicit OmbrinSpriteProcessor(std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinSpriteProcessor(const OmbrinSpriteProcessor& other);
    OmbrinSpriteProcessor& operator=(const OmbrinSpriteProcessor& other);
    ~OmbrinSpriteProcessor();

    static int getMaxNumberOfSprites() { return MAX_NUMBER_OF_SPRITES; }
    static int getMaxNumberOfPixels() { return MAX_NUMBER_OF_PIXELS; }
    static int getMaxSpriteWidth() { return MAX_SPRITE_WIDTH; }

    static const std::string& warpLocationPre();
    static const std::string& warpLocationPost();
    /// "hex" when the developer settings ask for hexadecimal pixmap data, else "base64";
    /// read afresh at every call.
    static std::string defaultDataEncoding();

    int getVersion() const { return version; }
    bool getSupportsMove() const { return version > 1; }
    bool getSupportsSync() const { return version > 1; }
    bool getSupportsSubliminal() const { return version > 2; }
    bool getSupportsVRepeat() const { return supportsVRepeat; }

    /// "pre" for "pre", "post" for any other text.
    void setDefaultWarpLocation(const std::string& location);
    std::string defaultWarpLocation() const;
    /// False, and nothing changes, below engine version 3.
    bool setSubliminalEnabled(bool enabled);
    bool isSubliminalEnabled() const;
    void setSpriteConstraints(const SpriteProcessorConstraints& constraints);
    SpriteProcessorConstraints spriteConstraints() const;

    // Requests: each sends one method and waits for its reply. Failures are logged at warn and
    // answered as false or -1; nothing here throws for a failed exchange.
    bool clearPixmaps(const std::string& location);
    bool clearSprites(const std::string& location);
    bool showSprites(const std::string& location);
    bool hideSprites(const std::string& location);
    /// The identifier of the first pixmap loaded (the others follow in order), or -1.
    int loadPixmaps(const Json::Value& pixmaps, const Details& details);
    /// Sets "sync" and "subliminal"; the identifier of the first sprite drawn, or -1.
    int drawSprites(Json::Value parameters);
    /// Sets "sync"; a null result counts as success.
    bool moveSprites(Json::Value parameters);
    /// Sends nothing for an empty array (false).
    bool sendDrawLinesRequest(const Json::Value& lines, const std::string& location);

    // Drawing. Each operation reads the subliminal flag and the constraints once at its start.
    /// Raises DeviceException for more than 4096 locations before anything is sent.
    bool prepareDrawBoxesRequest(const Ombrin::BoxMap& boxes, const std::string& location, bool verticalRepeat);
    /// Fits the boxes into `fitted` and loads their pixmaps; the first pixmap identifier or -1.
    int prepareLoadPixmaps(const Ombrin::BoxMap& boxes, Ombrin::BoxMap& fitted, const std::string& location,
                           bool verticalRepeat);
    /// Places the n-th box's locations as pixmap first + n; the drawSprites result.
    int prepareDrawSprites(int firstPixmap, int expectedCount, const Ombrin::BoxMap& boxes, const std::string& location,
                           bool verticalRepeat);
    /// Moves the sprites first, first + 1, ... to the fitted boxes' locations in order.
    bool prepareMoveSprites(int firstSprite, int expectedCount, const Ombrin::BoxMap& boxes,
                            const std::string& location, bool verticalRepeat);
    /// Normalises, de-duplicates and sorts the lines in place, then draws them.
    bool prepareDrawLinesRequest(std::vector<Ombrin::LineToDraw>& lines, const std::string& location);
    /// Loads each placement's pixmap and places all sprites in one request. A placement whose
    /// load failed is left out; the result is then -1, else the drawSprites result.
    int draw(const std::vector<PixmapPlop>& placements, const Details& details);

    // Encoding helpers.
    /// "hex" gives hexadecimal, any other text base64; empty text (logged) when the image
    /// cannot be encoded.
    static std::string encodeAsPixmap(const image_t& image, const std::string& encoding);
    /// `count` pixels of one colour; without an encoding the developer settings decide.
    static std::string getLengthEncodedColour(int count, const Ombrin::PixelColour& colour,
                                              const std::string& encoding);
    static std::string getLengthEncodedColour(int count, const Ombrin::PixelColour& colour);
    /// The 5-bit colours of base64 pixmap data; an odd last byte is ignored.
    static std::vector<Ombrin::PixelColour> decodePixmapsDataFromBase64String(const std::string& text);
    /// The complete 6-byte records of base64 sprite data.
    static std::vector<SpriteLocation> decodeSpriteDataFromBase64String(const std::string& text);
    /// The packed records (identifier word, top, left; little-endian) as base64. With
    /// `repeatForm` the word is (identifier & 0x1F) | repeat << 8.
    static std::string encodeSpriteDataAsBase64String(const std::vector<Ombrin::SpriteToDraw>& sprites,
                                                      bool repeatForm);

    // Fitting to the engine's limits (no requests).
    /// The largest box side for n box definitions; n = 0 raises DeviceException.
    static int getMaxBoxSizeRepeat(int boxDefinitions, bool verticalRepeat);
    static int getMaxBoxSize(int boxDefinitions);
    /// The factor by which the boxes must shrink to fit the pixmap budget (+inf for none).
    static double getScaleRatio(const Ombrin::BoxMap& boxes, bool verticalRepeat);
    static int alignToMultiple(int value, int multiple);
    /// The largest multiple of 4 up to `limit` dividing both sides with fewer than 4096 tiles
    /// for `locationCount` boxes; 0 for none.
    static int determineLargestValidBoxSize(int width, int height, int limit, int locationCount);
    static bool staticTileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(
        const std::vector<Point<int, 2>>& locations, int width, int height, std::vector<Point<int, 2>>& tiles,
        int& tileSize, int limit);
    bool tileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(const std::vector<Point<int, 2>>& locations,
                                                                    int width, int height, int boxDefinitions,
                                                                    std::vector<Point<int, 2>>& tiles,
                                                                    int& tileSize) const;
    static void reassignSpriteLocationsBasedOnNewBoxSize(const std::vector<Point<int, 2>>& locations, int width,
                                                         int height, int tileSize, std::vector<Point<int, 2>>& tiles);
    /// Fills `output` with boxes that fit, their pixel data encoded. Raises DeviceException for
    /// a preformatted box that is too large and for more box definitions than the engine holds.
    void scaleAndEncodeBoxesToDraw(const Ombrin::BoxMap& input, Ombrin::BoxMap& output, bool verticalRepeat) const;
    static void removeDuplicates(std::vector<Point<int, 2>>& locations, int size);
    static void removeDuplicates(std::vector<Point<int, 2>>& locations, int width, int height);
    static void removeDuplicates(std::vector<Ombrin::LineToDraw>& lines);
    static void normalizeLines(std::vector<Ombrin::LineToDraw>& lines);
    static void sortLines(std::vector<Ombrin::LineToDraw>& lines);
    static void sortSprites(std::vector<Ombrin::SpriteToDraw>& sprites);

private:
    static void scaleAndEncode(const SpriteProcessorConstraints& constraints, const Ombrin::BoxMap& input,
                               Ombrin::BoxMap& output, bool verticalRepeat);
    int loadFitted(const Ombrin::BoxMap& boxes, Ombrin::BoxMap& fitted, const std::string& location, bool repeat,
                   const SpriteProcessorConstraints& constraints);
    int drawFitted(int firstPixmap, const Ombrin::BoxMap& boxes, const std::string& location, bool repeat,
                   bool subliminal);
    int sendDrawSprites(Json::Value parameters, bool subliminal);

    std::shared_ptr<Jaydev::JsonInterpreter> interpreter;  // never null
    int version = 0;
    bool supportsVRepeat = false;
    mutable std::mutex m_mutex;  // guards the three members below
    bool subliminalEnabled = false;
    std::string m_defaultWarpLocation;
    SpriteProcessorConstraints constraints;
};
