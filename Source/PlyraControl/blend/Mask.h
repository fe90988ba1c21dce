#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/MaskCurve.h"
#include "PlyraControl/blend/SnapshotProxy.h"
#include "Devices/Proxies.h"
#include "Common/Point.h"
#include <xercesc/dom/DOMNode.hpp>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class GrayscaleImage;

namespace PlyraControl {
class Set;
}

/// What the canvas edits of a mask outline.
class PLYRACONTROL_EXPORT IMask {
public:
    virtual int getNumCurves() const = 0;
    /// The t of a control point on the curve that owns it; -1 when no curve owns it.
    virtual double getTForPoint(const Point<double, 2>* point) const = 0;
    virtual bool isPointOnCurve(const Point<double, 2>* point, int curve) const = 0;
    /// Whether the point is the first point of a curve: a corner of the outline.
    virtual bool isPointACusp(const Point<double, 2>* point) const = 0;
    virtual Point<int, 2> getResolution() = 0;
    virtual Point<double, 2> eval(int curve, double t) = 0;
    virtual std::vector<Point<double, 2>*> getCtrlPts() = 0;
    virtual Point<double, 2>* addPoint(Point<double, 2> p, int curve, double t) = 0;
    virtual void deletePoint(Point<double, 2>* point) = 0;
    virtual void mirrorPoints(bool vertical, bool horizontal) = 0;
    virtual bool getInverted() = 0;
    virtual void setInverted(bool inverted) = 0;

protected:
    IMask() = default;
    IMask(const IMask&) = default;
    IMask& operator=(const IMask&) = default;
    ~IMask() = default;
};

/// An outline over one projector's image made of mask curves chained into a ring. Not inverted,
/// the inside stays visible (1) and the outside is hidden (0); inverted, the other way round.
/// Edited on the UI thread; proxies take a snapshot for other threads.
class PLYRACONTROL_EXPORT Mask : public IMask {
public:
    /// The role of a mask in its set; each has its own element name.
    enum Type : int {
        ProjectorMask = 1,
        BlendMask = 2,
        MapperMask = 3,
        ScreenMask = 4,
    };

    /// No curves, not inverted; with `withOutline` the default outline of reset().
    Mask(PlyraControl::Set* set, Point<int, 2> resolution, bool withOutline, Type type);
    /// Reads a mask element; HalvaneParseException "Failed to parse xml into mask" for a null node.
    Mask(PlyraControl::Set* set, const xercesc::DOMNode* node, Point<int, 2> resolution, Type type);
    /// Parses the text (its declared encoding, UTF-8 by default) and reads its document element;
    /// text that does not parse raises the same error as a missing element.
    Mask(PlyraControl::Set* set, const std::string& xmlText, Point<int, 2> resolution, Type type);
    /// Same set, resolution, inverted flag and type; every curve copied, unnamed.
    Mask(const Mask& other);
    Mask& operator=(const Mask& other);
    virtual ~Mask();

    /// Replaces the curves by the default outline, the image rectangle; the inverted flag stays.
    virtual void reset();
    /// Deletes every curve.
    virtual void clear();

    int getNumCurves() const override;
    double getTForPoint(const Point<double, 2>* point) const override;
    bool isPointOnCurve(const Point<double, 2>* point, int curve) const override;
    bool isPointACusp(const Point<double, 2>* point) const override;
    Point<int, 2> getResolution() override { return m_resolution; }
    /// The curve's position at t; (0, 0) for a curve index out of range.
    Point<double, 2> eval(int curve, double t) override;
    /// Every point object, curve by curve in ring order, each curve in t order.
    std::vector<Point<double, 2>*> getCtrlPts() override;
    /// Adds p to the curve at t when both are in range; otherwise adds the nearest of 100
    /// samples per curve of the outline. Null for a mask without curves.
    Point<double, 2>* addPoint(Point<double, 2> p, int curve, double t) override;
    void deletePoint(Point<double, 2>* point) override;
    /// Reflection about the image's centre lines; t values stay.
    void mirrorPoints(bool vertical, bool horizontal) override;
    bool getInverted() override { return m_inverted; }
    void setInverted(bool inverted) override { m_inverted = inverted; }

    /// Appends a curve and relinks the ring.
    void addCurve(std::unique_ptr<PlyraMasking::MaskCurve> curve);
    /// The curve at the index (owned by the mask); null out of range.
    const PlyraMasking::MaskCurve* getCurve(int index) const;
    /// Whether the outline is the default full-frame outline or lies on or beyond every edge.
    bool isEmptyMask() const;

    PlyraControl::Set* getSet() const { return m_set; }
    Type getType() const { return m_type; }
    void setType(Type type) { m_type = type; }
    /// The element name of the mask's type.
    std::wstring getTag() const;

    /// Writes the mask element at `indent` tabs; `withSize` adds width, height and the version.
    void toXml(std::wostream& out, int indent, std::wstring version, bool withSize) const;
    /// Replaces the outline by the element of that name found in the text; false, and the mask
    /// unchanged, when the text does not parse or holds no such element.
    bool setMask(const std::wstring& xmlText, const std::wstring& elementName);

    /// The mask's image: a constant 1 (0 inverted) for an empty mask, else a masking image
    /// rendered at full resolution, which refers to this mask and must not outlive it.
    std::unique_ptr<GrayscaleImage> getGrayscaleImage();
    /// A proxy holding a snapshot of the mask: its copy, the copy's XML and image.
    std::unique_ptr<BlendProxy> createProxy(const std::string& name) const;

    static const std::wstring& maskTag();
    static const std::wstring& blendMaskTag();
    static const std::wstring& mapperMaskTag();
    static const std::wstring& screenMaskTag();
    /// The element name of a type ("UnknownMaskType" for a value that is none of them).
    static std::wstring tagOfType(int type);

private:
    using CurveList = std::vector<std::unique_ptr<PlyraMasking::MaskCurve>>;
    static CurveList readCurves(const xercesc::DOMNode& element, Point<int, 2> resolution, bool& inverted);
    void readElement(const xercesc::DOMNode* node);
    void relink();

    CurveList m_curves;
    PlyraControl::Set* m_set = nullptr;  // the owner; not owned
    Point<int, 2> m_resolution;
    bool m_inverted = false;
    Type m_type;
};

/// The device proxy of a mask: a snapshot that later edits of the mask do not reach.
class PLYRACONTROL_EXPORT MaskObjectProxy : public SnapshotProxy<Mask> {
public:
    MaskObjectProxy(std::wstring name, std::unique_ptr<Mask> mask);
    ~MaskObjectProxy() override;
};
