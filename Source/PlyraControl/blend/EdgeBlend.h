#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/MaskCurve.h"
#include "Common/Point.h"
#include <log4cxx/logger.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GrayscaleImage;

/// A soft edge placed by hand on one projector's image (manual blend mode): the black curve,
/// where the image is dark, the white curve, where it reaches full level, and across the band
/// between them a drop-off shaped by brightness and sharpness.
class PLYRACONTROL_EXPORT EdgeBlend {
public:
    /// Curve indexes of addPoint and getT.
    enum Curve : int { BlackCurve = 0, WhiteCurve = 1 };

    /// A band along the left edge of a width x height image: sharpness 2, brightness 1, the next id.
    EdgeBlend(int width, int height);
    /// The same numbers and id, both curves copied.
    EdgeBlend(const EdgeBlend& other);
    EdgeBlend& operator=(const EdgeBlend& other);
    virtual ~EdgeBlend();

    virtual double getSharpness() const { return m_sharpness; }
    virtual double getBrightness() const { return m_brightness; }
    /// Owned by the edge blend.
    virtual PlyraMasking::MaskCurve* getWhiteCurve() const { return m_whiteCurve.get(); }
    virtual PlyraMasking::MaskCurve* getBlackCurve() const { return m_blackCurve.get(); }
    /// (width, height).
    virtual Point<int, 2> getSize() const { return {m_width, m_height}; }
    /// Brightness 1 and sharpness 2.
    virtual void resetDropOffCurve();

    void setSharpness(double sharpness);
    /// The brightness must be positive and finite; any other value is taken as 1, with a warning.
    void setBrightness(double brightness);
    /// Takes the curve over and deletes the previous one.
    void setWhiteCurve(PlyraMasking::MaskCurve* curve);
    void setBlackCurve(PlyraMasking::MaskCurve* curve);

    int getScreenWidth() const { return m_width; }
    int getScreenHeight() const { return m_height; }
    std::uint64_t id() const { return m_id; }

    /// Replaces both curves by a band along the image edge nearest to `start`, with
    /// max(counts.x, 2) points along the top or bottom edge, max(counts.y, 2) along the sides.
    void setInitialCurves(Point<double, 2> start, Point<int, 2> counts);

    Point<double, 2> evalWhite(double t) const;
    Point<double, 2> evalBlack(double t) const;
    std::vector<Point<double, 2>*> getWhiteCtrlPts() const;
    std::vector<Point<double, 2>*> getBlackCtrlPts() const;
    /// Adds p to the named curve at t when both are in range; otherwise the nearest sample of
    /// either curve is added at its parameter. Null when no sample is near enough.
    Point<double, 2>* addPoint(Point<double, 2> p, int curve, double t);
    /// End points are never removed.
    void deletePoint(Point<double, 2>* point);
    /// 0 for a point on the black curve, 1 on the white curve, -1 on neither.
    int getCurve(const Point<double, 2>* point) const;
    /// The point's t on the named curve; any other curve index throws "Not implemented".
    double getT(const Point<double, 2>* point, int curve) const;
    /// The nearest sample of either curve.
    Point<double, 2> getClosestPointOnEdge(Point<double, 2> p) const;
    /// The level at x across the band (0 at the black curve, 1 at the white curve), in 0..1.
    double getDropOffForDisplay(double x) const;
    /// Mirrors both curves about the image's horizontal (vertical flag) or vertical centre line.
    void mirrorPosition(bool vertical, bool horizontal);
    /// An edge image of a copy of this edge blend, owned by the caller.
    std::unique_ptr<GrayscaleImage> createImage() const;

    static const std::wstring& edgeBlendTag();
    /// The drop-off of a position across the band for a brightness and a sharpness.
    static double dropOff(double x, double brightness, double sharpness);

    static log4cxx::LoggerPtr log;

protected:
    /// The curve nearest to p with the parameter and position of its nearest sample, among
    /// 101 samples per curve; null when no sample is nearer than the largest float.
    PlyraMasking::MaskCurve* getBestPos(Point<double, 2> p, double& t, Point<double, 2>& q) const;

private:
    static std::atomic<std::uint64_t> m_nextId;

    std::unique_ptr<PlyraMasking::MaskCurve> m_whiteCurve;
    std::unique_ptr<PlyraMasking::MaskCurve> m_blackCurve;
    double m_sharpness = 2.0;
    double m_brightness = 1.0;
    int m_width;
    int m_height;
    std::uint64_t m_id;
};
