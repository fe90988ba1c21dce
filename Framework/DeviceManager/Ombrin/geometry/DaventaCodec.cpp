/*
 * Samples a warp on a regular grid, writes the mapped points between a PFM header and the XML
 * text, and lists the edges that break a projector's limits. The limits are chosen beforehand,
 * from the projector's own answer or, failing a known subfamily there, from the product tables.
 * encodeWarp puts each mapped point into both the byte builder and a vector, and evaluateWarp then
 * walks that vector cell by cell through the isCorrectionWithin tests. An exceeded limit only adds
 * a segment, whereas a bad argument or an unmappable point raises an exception.
 */
#include "DeviceManager/Ombrin/geometry/DaventaCodec.h"

#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"
#include "DeviceManager/Ombrin/device/DaventaProductTables.h"
#include "DeviceManager/Ombrin/image/PfmHeader.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Transforms/VectorField.h"
#include <json/json.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace Halvane::DaventaCodecLib {

namespace {

constexpr char kSubfamilyMethod[] = "system:getFamilySubType";
constexpr std::int32_t kCrossHalfWidth = 30;
constexpr double kTolerance = 1e-6;

// Keyed by subfamily, not by model name, so a model has to go through guessSubfamilyFromModelName
// first. The local static is built on the first call, which the language makes thread-safe.
const std::map<std::string, Constraints>& constraintsTable() {
    static const std::map<std::string, Constraints> table = {{"J52", J52Constraints120Hz()},
                                                             {"K519", K519Constraints()}};
    return table;
}

// The shifts fix the byte order whatever the host's own is: 1.0f has the bits 0x3F800000 and goes
// out as 00 00 80 3F.
void putFloat(std::uint8_t* out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    out[0] = static_cast<std::uint8_t>(bits);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(bits >> 16);
    out[3] = static_cast<std::uint8_t>(bits >> 24);
}

// One grid point: x, y and 0 as little-endian floats, none of them across two chunks.
void writePoint(Vento4CodecLib::BinaryBuilder& builder, const Point<float, 2>& mapped) {
    std::uint8_t bytes[12];
    putFloat(bytes, mapped.x);
    putFloat(bytes + 4, mapped.y);
    putFloat(bytes + 8, 0.0f);
    if (builder.roomInChunk() >= sizeof bytes) {
        builder.append(bytes, sizeof bytes);
        return;
    }
    // Too little room for a whole point, so it goes float by float. With 6 bytes left, x still
    // fits, the remaining 2 bytes make the loop flush, and y and 0 go into the next chunk.
    for (std::size_t at = 0; at < sizeof bytes; at += 4) {
        if (builder.roomInChunk() < 4)
            builder.flushChunk();
        builder.append(bytes + at, 4);
    }
}

// A coordinate of a segment: truncated toward zero, held within the 32-bit range.
std::int32_t truncated(float value) {
    constexpr float kLowest = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    // 2^31 itself, because a float cannot hold 2147483647. Converting a float outside the
    // integer's range is undefined, so both bounds are tested before the cast.
    constexpr float kPastHighest = 2147483648.0f;
    // Written as a negation so that NaN, which fails every ordering comparison, also ends here and
    // gives the minimum.
    if (!(value > kLowest))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= kPastHighest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

Segment segmentOf(const Point<float, 2>& from, const Point<float, 2>& to) {
    return {truncated(from.x), truncated(from.y), truncated(to.x), truncated(to.y)};
}

// The right and bottom borders are exclusive: with a width of 1920, x = 1919.5 is inside and x =
// 1920 is not. A NaN coordinate counts as outside.
bool isVisible(const Point<float, 2>& p, float width, float height) {
    return p.x >= 0.0f && p.x < width && p.y >= 0.0f && p.y < height;
}

}  // namespace

Constraints J52Constraints120Hz() {
    return Constraints(16, 5.67, 1.0, 25.4, 96.0, 25.4);
}

Constraints K519Constraints() {
    return Constraints(32, 5.67, 1.73, 106.67, 192.0, 64.0);
}

InvalidGridPointException::InvalidGridPointException(std::int32_t x, std::int32_t y)
    : ExceptionBase("Grid point( " + std::to_string(x) + ", " + std::to_string(y) + ") doesn't map correctly") {}

InvalidParameterException::InvalidParameterException(const std::string& name, const std::string& reason)
    : ExceptionBase("Parameter named " + name + " is invalid. Reason: " + reason) {}

UnknownProjectorModelException::UnknownProjectorModelException(const std::string& model)
    : ExceptionBase("Unknown projector model specified; " + model) {}

std::string askSubfamily(Jaydev::JsonInterpreter& interpreter) {
    try {
        const Jaydev::DeviceMessage reply = interpreter.sendMethodMsg(kSubfamilyMethod, Json::Value());
        if (reply.isResultNullOrError())
            return {};
        // asString raises for an array or object, and the catch below turns that into an empty
        // answer too.
        return reply.getValue().asString();
    } catch (...) {
        // A projector that cannot say has no subfamily of its own.
        return {};
    }
}

std::string guessSubfamilyFromModelName(const std::string& model) {
    const auto tables = Halvane::DeviceFramework2::DaventaProductTables::current();
    const auto found = tables->subfamilies.find(model);
    return found == tables->subfamilies.end() ? std::string() : found->second;
}

// Any non-empty answer wins here, even one without an entry in constraintsTable;
// determineRequiredConstraints is stricter and falls back to the model in that case.
std::string determineSubfamily(Jaydev::JsonInterpreter& interpreter, const std::string& model) {
    const std::string answered = askSubfamily(interpreter);
    return answered.empty() ? guessSubfamilyFromModelName(model) : answered;
}

Constraints determineRequiredConstraints(const std::string& subfamily, const std::string& model) {
    const auto& table = constraintsTable();
    auto found = table.find(subfamily);
    if (found != table.end())
        return found->second;
    // Reached for an empty subfamily as well as for an unknown one, since neither is a key of the
    // table.
    found = table.find(guessSubfamilyFromModelName(model));
    if (found != table.end())
        return found->second;
    throw UnknownProjectorModelException(model);
}

Constraints determineRequiredConstraints(Jaydev::JsonInterpreter& interpreter, const std::string& model) {
    // Passes the raw answer rather than determineSubfamily's result, because the other overload
    // makes the guess from the model itself.
    return determineRequiredConstraints(askSubfamily(interpreter), model);
}

void encodeWarp(Vento4CodecLib::BinaryBuilder* builder, const Halvane::Transforms::VectorField* warp, bool,
                const std::string& xml, const Constraints& constraints, std::vector<Segment>& segments) {
    if (!builder)
        throw InvalidParameterException("builder", "nullptr");
    if (!warp)
        throw InvalidParameterException("warp", "nullptr");
    // The spacing is a divisor and the loop step below, so zero would divide by zero and a
    // negative value would never advance the loops properly. All argument checks come before the
    // first write to the builder.
    const std::int32_t s = constraints.pixelsBetweenGridPoints();
    if (s <= 0)
        throw InvalidParameterException("pixelsBetweenGridPoints", "not positive");
    const std::int32_t width = warp->getInputWidth();
    const std::int32_t height = warp->getInputHeight();
    // The extra points make the grid reach or pass the far border. A width of 1920 at spacing 16
    // gives 1919 / 16 + 2 = 121 columns, the last at x = 1920; a height of 1080 gives 69 rows, the
    // last at y = 1088.
    const std::int32_t columns = (width - 1) / s + 2;
    const std::int32_t rows = (height - 1) / s + 2;

    const std::string header = makePfmHeader(columns, rows, 3);
    builder->append(header.data(), header.size());

    std::vector<Point<float, 2>> points;
    points.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    // Computed in 64 bits because the end lies one step past the last grid point and could exceed
    // the 32-bit range for very large inputs.
    const std::int64_t yEnd = static_cast<std::int64_t>(rows) * s;
    const std::int64_t xEnd = static_cast<std::int64_t>(columns) * s;
    for (std::int64_t y = 0; y < yEnd; y += s) {
        for (std::int64_t x = 0; x < xEnd; x += s) {
            Point<float, 2> mapped;
            if (!warp->tryMap(static_cast<float>(x), static_cast<float>(y), mapped)) {
                const auto gx = static_cast<std::int32_t>(x);
                const auto gy = static_cast<std::int32_t>(y);
                // The crosses must be added before the throw, as the caller's vector is all that
                // survives it. They are centred on the input position and not clipped: a failure
                // at (16, 32) gives (-14, 2) to (46, 62) and (46, 2) to (-14, 62).
                segments.push_back(
                    {gx - kCrossHalfWidth, gy - kCrossHalfWidth, gx + kCrossHalfWidth, gy + kCrossHalfWidth});
                segments.push_back(
                    {gx + kCrossHalfWidth, gy - kCrossHalfWidth, gx - kCrossHalfWidth, gy + kCrossHalfWidth});
                throw InvalidGridPointException(gx, gy);
            }
            writePoint(*builder, mapped);
            // Kept in the order written, row by row, which is the order evaluateWarp's index
            // calculation relies on.
            points.push_back(mapped);
        }
    }
    builder->append(xml.data(), xml.size());
    evaluateWarp(points, Point<int, 2>(width, height), columns, rows, constraints, segments);
}

bool isCorrectionWithinHorizontalSlopeLimit(const Point<float, 2>& a, const Point<float, 2>& b,
                                            const Point<int, 2>& inputSize, double limit) {
    // A folded or zero-width edge fails before its position is considered, so it is reported even
    // outside the input. This also keeps the divisor below positive.
    if (limit < 0.0 || a.x >= b.x)
        return false;
    // An edge wholly left or right of the input passes whatever its slope.
    if (b.x < 0.0f || a.x > static_cast<float>(inputSize.x))
        return true;
    const float slope = (b.y - a.y) / (b.x - a.x);
    return limit + kTolerance >= std::fabs(static_cast<double>(slope));
}

// The slope is sideways shift per step down. Against 5.67, an edge going 16 down and 90 across has
// 5.625 and passes, while 91 across gives 5.6875 and fails.
bool isCorrectionWithinVerticalSlopeLimit(const Point<float, 2>& a, const Point<float, 2>& c,
                                          const Point<int, 2>& inputSize, double limit) {
    if (limit < 0.0 || a.y >= c.y)
        return false;
    if (c.y < 0.0f || a.y > static_cast<float>(inputSize.y))
        return true;
    const float slope = (c.x - a.x) / (c.y - a.y);
    return limit + kTolerance > std::fabs(static_cast<double>(slope));
}

// Takes the lower point before the right one, unlike the grid order a, b, c; both have the same
// type, so swapped arguments would still compile. The early returns leave `extent` untouched, so
// the caller has to initialise it.
bool isCorrectionWithinVerticalScaleLimits(const Point<float, 2>& a, const Point<float, 2>& c, const Point<float, 2>& b,
                                           const Point<int, 2>& inputSize, float limit, float& extent) {
    if (limit < 0.0f || a.y >= c.y)
        return false;
    if (c.y < 0.0f || a.y > static_cast<float>(inputSize.y))
        return true;
    if (a.x >= b.x)
        return false;
    if (b.x < 0.0f || a.x > static_cast<float>(inputSize.x))
        return true;
    // The height of C above the line through A and B, measured vertically.
    extent = (c.y - a.y) - ((b.y - a.y) / (b.x - a.x)) * (c.x - a.x);
    return static_cast<double>(limit) + kTolerance > static_cast<double>(extent);
}

bool isCorrectionWithinHorizontalScaleLimits(const Point<float, 2>& a, const Point<float, 2>& b,
                                             const Point<int, 2>& inputSize, float limit) {
    if (limit <= 0.0f || a.x > b.x)
        return false;
    if (b.x < 0.0f || a.x > static_cast<float>(inputSize.x))
        return true;
    // Strict and without tolerance: against 96, a step of 95.9 passes and one of exactly 96 fails.
    return limit > b.x - a.x;
}

// Each cell tests only its top and left edges, so an edge shared by two cells is not reported for
// both. An edge that fails both its slope and its scale test is listed twice.
void evaluateWarp(const std::vector<Point<float, 2>>& points, const Point<int, 2>& inputSize, std::int32_t columns,
                  std::int32_t rows, const Constraints& constraints, std::vector<Segment>& segments) {
    segments.clear();
    // Clearing comes first, so results of an earlier run vanish even when there is no cell. The
    // return also keeps columns - 1 from being zero in the average.
    if (columns < 2 || rows < 2)
        return;  // no cell
    if (points.size() < static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
        throw InvalidParameterException("points", "fewer than columns x rows");
    const float width = static_cast<float>(inputSize.x);
    const float height = static_cast<float>(inputSize.y);
    const float vLimit = static_cast<float>(constraints.maxVLocalShrinkRatio());
    const float hLimit = static_cast<float>(constraints.maxHLocalShrinkRatio());
    const auto at = [&](std::int32_t i, std::int32_t j) -> const Point<float, 2>& {
        return points[static_cast<std::size_t>(j) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(i)];
    };
    for (std::int32_t j = 0; j + 1 < rows; ++j) {
        float rowSum = 0.0f;
        for (std::int32_t i = 0; i + 1 < columns; ++i) {
            const Point<float, 2>& a = at(i, j);
            const Point<float, 2>& b = at(i + 1, j);
            const Point<float, 2>& c = at(i, j + 1);
            const Point<float, 2>& d = at(i + 1, j + 1);
            if (!isVisible(a, width, height) && !isVisible(b, width, height) && !isVisible(c, width, height) &&
                !isVisible(d, width, height))
                continue;
            if (!isCorrectionWithinHorizontalSlopeLimit(a, b, inputSize, constraints.maxHSlope()))
                segments.push_back(segmentOf(a, b));
            if (!isCorrectionWithinVerticalSlopeLimit(a, c, inputSize, constraints.maxVSlope()))
                segments.push_back(segmentOf(a, c));
            // Starts at zero for every cell, so a cell whose scale test returns early adds nothing
            // to the row's sum.
            float extent = 0.0f;
            if (!isCorrectionWithinVerticalScaleLimits(a, c, b, inputSize, vLimit, extent))
                segments.push_back(segmentOf(a, c));
            rowSum += extent;
            if (!isCorrectionWithinHorizontalScaleLimits(a, b, inputSize, hLimit))
                segments.push_back(segmentOf(a, b));
        }
        // Divides by all cells of the row, including those skipped above, which count as zero.
        const float average = rowSum / static_cast<float>(columns - 1);
        // A row over the average limit is marked by one segment between the first and last points
        // of its upper grid line.
        if (static_cast<double>(average) > constraints.maxVAvgShrinkRatio())
            segments.push_back(segmentOf(at(0, j), at(columns - 1, j)));
    }
}

}  // namespace Halvane::DaventaCodecLib
