#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include "Transforms/ControlPoint.h"

#include <log4cxx/logger.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

using KeystoneCoefficients = std::array<float, 8>;
using KeystoneMatrix = std::array<std::array<float, 8>, 8>;

/// The eight coefficients of a homography (c0 … c7, with c8 = 1) and the system they come from.
struct PLYRACONTROL_EXPORT KeystoneParameters {
    /// The coefficients; the right-hand side of the system while it is being built.
    KeystoneCoefficients coefficients{};
    /// The system's matrix; reduced to the identity when inverted.
    KeystoneMatrix matrix{};
    /// The corner points (not owned).
    Halvane::Transforms::ControlPointPtrList corners;
    /// The point last mapped through these parameters.
    Point<double, 2> destination{0.0, 0.0};
    /// True when the coefficients solve the corners' system; false after a failure, and then
    /// the coefficients are the identity.
    bool solved = false;
};

/// The mathematics of keystone correction: the homography that takes four corners' original
/// positions to their current ones, and two line-intersection helpers.
class PLYRACONTROL_EXPORT Keystone {
public:
    /// Parameters of the homography taking each corner's original position to its current one.
    /// Fewer than four corners, or corners that give a singular system (two equal corners,
    /// three on a line), log a warning and give unsolved parameters with the identity.
    static std::shared_ptr<KeystoneParameters> precalculateCoefficients(
        double width, double height, Halvane::Transforms::ControlPointPtrList corners);
    /// Gauss-Jordan elimination with partial pivoting: `inverse` receives the inverse of
    /// `matrix`, which is reduced to the identity. False when a pivot is too small for the
    /// system to be solved; the two matrices are then unusable.
    static bool calculateInverse(KeystoneMatrix& matrix, KeystoneMatrix& inverse);
    /// The pivot row for `column`: the row at or below it with the largest absolute value in
    /// that column, the earliest of equal ones.
    static int choosePivotRow(const KeystoneMatrix& matrix, int column);
    /// Writes `source` mapped through `coefficients` into `destination`.
    static void getDestinationPoint(const Point<double, 2>& source, Point<double, 2>& destination,
                                    const KeystoneCoefficients& coefficients);
    /// `point` mapped through the coefficients of `corners`.
    static Point<double, 2> getKeystoneDestination(double width, double height,
                                                   Halvane::Transforms::ControlPointPtrList corners,
                                                   const Point<double, 2>& point);
    /// New points, one per corner: the corner's original position as current position, its
    /// current position as original, and a new identifier (an empty entry for a null corner).
    static std::vector<std::unique_ptr<Halvane::Transforms::ControlPoint>> swapCornerControlPoints(
        Halvane::Transforms::ControlPointPtrList corners);
    /// (m, −1, m·p1.x − p1.y): the line m·x − y = m·p1.x − p1.y through both points.
    static std::vector<double> getEquationOfLine(const Point<double, 2>& p1, const Point<double, 2>& p2);
    /// The point where A1·x + B1·y = C1 meets A2·x + B2·y = C2; (0, 0) for parallel lines. A
    /// list shorter than three raises std::out_of_range.
    static Point<double, 2> getIntersectionOfTwoLines(const std::vector<double>& line1,
                                                      const std::vector<double>& line2);
    /// Where the line through p1 and p2 meets the line through p3 and p4.
    static Point<double, 2> getIntersectionOfTwoLines(const Point<double, 2>& p1, const Point<double, 2>& p2,
                                                      const Point<double, 2>& p3, const Point<double, 2>& p4);

    static log4cxx::LoggerPtr log;
};

/// The keystone of one warp being edited: its corners, each control point's position before
/// the keystone, and the coefficients of the last corner set. Used on the UI thread only.
class PLYRACONTROL_EXPORT KeystoneState {
public:
    KeystoneState(double width, double height);

    void setCorners(Halvane::Transforms::ControlPointPtrList corners);
    Halvane::Transforms::ControlPointPtrList getCorners() const;

    /// `point` mapped through the coefficients of `corners`. They are computed again only when
    /// the corner-changed flag is set (which this clears) or none are cached; corners that give
    /// no solution keep the previous coefficients (the identity when there are none).
    Point<double, 2> getKeystoneDestination(Halvane::Transforms::ControlPointPtrList corners,
                                            const Point<double, 2>& point);

    /// Records and returns where `point` sat before the keystone of the stored corners.
    Point<double, 2> setOriginalWarpedPoints(const Halvane::Transforms::ControlPoint* point);
    /// The recorded position, or the largest finite double in both coordinates.
    Point<double, 2> getOriginalWarpedPoints(const Halvane::Transforms::ControlPoint* point) const;

    bool getKeystoneParametersChanged() const { return m_parametersChanged; }
    void setKeystoneParametersChanged(bool changed) { m_parametersChanged = changed; }
    bool getKeystoneCornerControlPointsChanged() const { return m_cornersChanged; }
    void setKeystoneCornerControlPointsChanged(bool changed) { m_cornersChanged = changed; }

private:
    KeystoneParameters m_parameters;               // only its corner list is used
    std::shared_ptr<KeystoneParameters> m_cached;  // shared by copies of the state
    double m_width;
    double m_height;
    std::map<const Halvane::Transforms::ControlPoint*, Point<double, 2>> m_originalWarpedPoints;
    bool m_parametersChanged = false;
    bool m_cornersChanged = true;
};
