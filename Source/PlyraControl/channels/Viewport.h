#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include "Common/Matrix3x3.h"
#include "Common/RotationMatrix.h"

/// A 3 x 3 matrix of doubles, row by row, multiplying column vectors.
using Matrix3x3 = Common::Matrix3x3;
using Common::invertMatrix3x3;

/// The pose of a pinhole projector: the lens position, where it looks (yaw, pitch, roll in
/// radians), the signed angles of its four picture edges from the viewing axis, and its picture
/// size. The local frame has x to the right, y along the viewing axis, z up; a picture position
/// corresponds to the local direction (x, 1, z). A plain value.
struct PLYRACONTROL_EXPORT Viewport {
    /// At the origin, looking along +y, all angles 0, 1 x 1 pixels.
    Viewport();
    Viewport(const Point<double, 3>& position, const Point<double, 3>& orientation, double leftFov, double rightFov,
             double topFov, double bottomFov, int width, int height);
    Viewport(const Viewport&) = default;
    Viewport& operator=(const Viewport&) = default;
    virtual ~Viewport();

    virtual Point<double, 3> getPosition() const { return m_position; }
    /// (yaw, pitch, roll).
    virtual Point<double, 3> getOrientation() const { return m_orientation; }
    virtual double getLeftFov() const { return m_leftFov; }
    virtual double getRightFov() const { return m_rightFov; }
    virtual double getTopFov() const { return m_topFov; }
    virtual double getBottomFov() const { return m_bottomFov; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    /// Local to world.
    Matrix3x3 getRotation() const { return m_rotation; }
    /// World to local.
    Matrix3x3 getInverseRotation() const { return m_inverseRotation; }

    /// Exact comparison of the angles, position, orientation and size (not the matrices).
    bool operator==(const Viewport& other) const;
    bool operator!=(const Viewport& other) const { return !(*this == other); }

    Point<double, 3> m_position;
    Point<double, 3> m_orientation;
    double m_leftFov = 0.0;
    double m_rightFov = 0.0;
    double m_topFov = 0.0;
    double m_bottomFov = 0.0;
    int m_width = 1;
    int m_height = 1;
    Matrix3x3 m_rotation;
    Matrix3x3 m_inverseRotation;
};

/// A viewport that also keeps the tangents of its edge angles, so that finding where a
/// direction falls in the picture costs one matrix product and two divisions.
class PLYRACONTROL_EXPORT Frustum : public Viewport {
public:
    /// The default viewport; all tangents 0, so no direction falls inside.
    Frustum();
    Frustum(const Point<double, 3>& position, const Point<double, 3>& orientation, double leftFov, double rightFov,
            double topFov, double bottomFov, int width, int height);
    /// The viewport with its tangents.
    explicit Frustum(const Viewport& viewport);
    Frustum(const Frustum&) = default;
    Frustum& operator=(const Frustum&) = default;
    ~Frustum() override;

    /// The world point's position in picture fractions (0 at the left and top edges, 1 at the
    /// right and bottom edges); false, `fraction` untouched, at or behind the eye plane.
    bool projectPoint(const Point<double, 3>& point, Point<double, 2>& fraction) const;
    /// Whether the world point projects into the picture, with a tolerance of 1e-6.
    bool contains(const Point<double, 3>& point) const;
    /// The world direction (not normalised) through a picture position in pixels.
    Point<double, 3> pixelToDirection(double x, double y) const;

    double getTanLeft() const { return m_tanLeft; }
    double getTanTop() const { return m_tanTop; }
    double getTanWidth() const { return m_tanWidth; }
    double getTanHeight() const { return m_tanHeight; }

private:
    void computeTangents();

    double m_tanLeft = 0.0;
    double m_tanTop = 0.0;
    double m_tanWidth = 0.0;   // tan(right) - tan(left)
    double m_tanHeight = 0.0;  // tan(bottom) - tan(top): negative for an ordinary picture
};

/// True when the three components are exactly equal (NaN makes them unequal).
PLYRACONTROL_EXPORT bool arePointsEqual(const Point<double, 3>& a, const Point<double, 3>& b);
