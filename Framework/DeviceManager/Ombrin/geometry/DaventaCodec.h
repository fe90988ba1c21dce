#pragma once

#include "Common/Point.h"
#include "Device/Commands/Geometry.h"
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}
namespace Vento4CodecLib {
class BinaryBuilder;
}
namespace Halvane::Transforms {
class VectorField;
}

// The warp codec of the OEM-built projectors: a warp goes as a regular grid of mapped
// positions, a three-channel PFM image with the warp's XML text after it, and the projector
// takes it only within limits that depend on its hardware subfamily. Every operation is
// reentrant; the two tables are built once and then only read.
namespace Halvane::DaventaCodecLib {

using Segment = Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment;

/// The limits of one subfamily. A plain value.
class Constraints {
public:
    Constraints(std::int32_t pixelsBetweenGridPoints, double maxVSlope, double maxHSlope, double maxVLocalShrinkRatio,
                double maxHLocalShrinkRatio, double maxVAvgShrinkRatio)
        : m_pixelsBetweenGridPoints(pixelsBetweenGridPoints), m_maxVSlope(maxVSlope), m_maxHSlope(maxHSlope),
          m_maxVLocalShrinkRatio(maxVLocalShrinkRatio), m_maxHLocalShrinkRatio(maxHLocalShrinkRatio),
          m_maxVAvgShrinkRatio(maxVAvgShrinkRatio) {}

    /// The grid spacing in input pixels; positive.
    std::int32_t pixelsBetweenGridPoints() const { return m_pixelsBetweenGridPoints; }
    /// The largest |dx/dy| of a vertical grid edge.
    double maxVSlope() const { return m_maxVSlope; }
    /// The largest |dy/dx| of a horizontal grid edge.
    double maxHSlope() const { return m_maxHSlope; }
    /// The largest vertical extent of one cell, in pixels.
    double maxVLocalShrinkRatio() const { return m_maxVLocalShrinkRatio; }
    /// The largest horizontal extent of one grid step, in pixels.
    double maxHLocalShrinkRatio() const { return m_maxHLocalShrinkRatio; }
    /// The largest average vertical extent of the cells of one grid row, in pixels.
    double maxVAvgShrinkRatio() const { return m_maxVAvgShrinkRatio; }

private:
    std::int32_t m_pixelsBetweenGridPoints;
    double m_maxVSlope;
    double m_maxHSlope;
    double m_maxVLocalShrinkRatio;
    double m_maxHLocalShrinkRatio;
    double m_maxVAvgShrinkRatio;
};

/// "J52": 16, 5.67, 1.0, 25.4, 96.0, 25.4.
Constraints J52Constraints120Hz();
/// "K519": 32, 5.67, 1.73, 106.67, 192.0, 64.0.
Constraints K519Constraints();

/// The codec's failures; what() is the message.
struct ExceptionBase : std::exception {
    explicit ExceptionBase(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
/// "Grid point( <x>, <y>) doesn't map correctly".
struct InvalidGridPointException : ExceptionBase {
    InvalidGridPointException(std::int32_t x, std::int32_t y);
};
/// "Parameter named <name> is invalid. Reason: <reason>".
struct InvalidParameterException : ExceptionBase {
    InvalidParameterException(const std::string& name, const std::string& reason);
};
/// "Unknown projector model specified; <model>".
struct UnknownProjectorModelException : ExceptionBase {
    explicit UnknownProjectorModelException(const std::string& model);
};

/// The projector's answer to "system:getFamilySubType"; "" for a projector that does not
/// answer, answers an error or something that is no text. Never throws.
std::string askSubfamily(Jaydev::JsonInterpreter& interpreter);
/// The subfamily the product tables give the model, or "".
std::string guessSubfamilyFromModelName(const std::string& model);
/// The projector's answer, else the guess from the model name.
std::string determineSubfamily(Jaydev::JsonInterpreter& interpreter, const std::string& model);
/// The limits of `subfamily`, else of the subfamily guessed from the model name; raises
/// UnknownProjectorModelException (the model) when neither names a known subfamily.
Constraints determineRequiredConstraints(const std::string& subfamily, const std::string& model);
/// The same with the projector's own answer as the subfamily.
Constraints determineRequiredConstraints(Jaydev::JsonInterpreter& interpreter, const std::string& model);

/// Writes the warp into `builder`: the PFM header of a grid of (W − 1) / s + 2 by (H − 1) / s + 2
/// points (s the spacing, W × H the warp's input), the mapped x, y and 0 of each grid point
/// as little-endian floats, row by row from the top, each row from the left, then the XML text;
/// then evaluateWarp fills `segments` with where the warp exceeds the limits (which is no error).
/// A null builder or warp raises InvalidParameterException ("builder" tested first). A grid
/// point that the warp cannot map adds a cross of two 60-pixel diagonals around it to
/// `segments` and raises InvalidGridPointException; the builder then holds a partial payload.
/// `flag` is not read.
void encodeWarp(Vento4CodecLib::BinaryBuilder* builder, const Halvane::Transforms::VectorField* warp, bool flag,
                const std::string& xml, const Constraints& constraints, std::vector<Segment>& segments);

/// Replaces `segments` with the edges and rows of the sampled grid (`points` row by row,
/// `columns` × `rows`) that fail the limits; only cells with a corner inside the input
/// (`inputSize`: width, height) are tested.
void evaluateWarp(const std::vector<Point<float, 2>>& points, const Point<int, 2>& inputSize, std::int32_t columns,
                  std::int32_t rows, const Constraints& constraints, std::vector<Segment>& segments);

/// The tests evaluateWarp makes of one cell, true where the cell passes.
bool isCorrectionWithinHorizontalSlopeLimit(const Point<float, 2>& point, const Point<float, 2>& right,
                                            const Point<int, 2>& inputSize, double limit);
bool isCorrectionWithinVerticalSlopeLimit(const Point<float, 2>& point, const Point<float, 2>& lower,
                                          const Point<int, 2>& inputSize, double limit);
/// Writes the height of `lower` above the line through the point and `right` into `extent`
/// when it gets that far.
bool isCorrectionWithinVerticalScaleLimits(const Point<float, 2>& point, const Point<float, 2>& lower,
                                           const Point<float, 2>& right, const Point<int, 2>& inputSize, float limit,
                                           float& extent);
bool isCorrectionWithinHorizontalScaleLimits(const Point<float, 2>& point, const Point<float, 2>& right,
                                             const Point<int, 2>& inputSize, float limit);

}  // namespace Halvane::DaventaCodecLib
