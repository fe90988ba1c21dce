#pragma once

#include "Common/Point.h"
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}
namespace Ombrin {
class BoxToDraw;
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

private:
    std::shared_ptr<Jaydev::JsonInterpreter> interpreter;  // never null
    int version = 0;
    bool supportsVRepeat = false;
    mutable std::mutex m_mutex;  // guards the three members below
    bool subliminalEnabled = false;
    std::string m_defaultWarpLocation;
    SpriteProcessorConstraints constraints;
};
