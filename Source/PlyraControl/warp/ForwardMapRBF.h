#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/VectorField.h"

#include <log4cxx/logger.h>
#include <xercesc/dom/DOMNode.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

/// A field over a radial-basis function: Direction 1 maps forward (original to current
/// positions), Direction 0 backward. Shares the function with its warp.
template <int Direction>
class RBFVectorField : public Halvane::Transforms::VectorField {
public:
    explicit RBFVectorField(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function)
        : m_function(std::move(function)) {}

    int getHeight() const override { return m_function->getHeight(); }
    int getWidth() const override { return m_function->getWidth(); }
    float mapX(float x, float y) const override { return map(x, y).x; }
    float mapY(float x, float y) const override { return map(x, y).y; }
    Point<float, 2> map(float x, float y) const override {
        const Point<double, 2> p(x, y);
        return Point<float, 2>(Direction == 1 ? m_function->mapForward(p) : m_function->mapBackward(p));
    }
    bool tryMap(float x, float y, Point<float, 2>& out) const override {
        const Point<double, 2> p(x, y);
        Point<double, 2> result;
        const bool mapped =
            Direction == 1 ? m_function->tryMapForward(p, result) : m_function->tryMapBackward(p, result);
        if (mapped)
            out = Point<float, 2>(result);
        return mapped;
    }
    /// The forward field asks the function for a whole batch at once.
    void tryMapMany(const Point<float, 2>* points, Point<float, 2>* out, std::uint8_t* mapped,
                    std::size_t count) const override {
        if constexpr (Direction != 1) {
            Halvane::Transforms::VectorField::tryMapMany(points, out, mapped, count);
            return;
        }
        constexpr std::size_t kChunk = 256;
        Point<double, 2> in[kChunk];
        Point<double, 2> result[kChunk];
        for (std::size_t first = 0; first < count; first += kChunk) {
            const std::size_t n = std::min(kChunk, count - first);
            for (std::size_t i = 0; i < n; ++i)
                in[i] = Point<double, 2>(points[first + i].x, points[first + i].y);
            m_function->mapForwardMany(in, result, n);
            for (std::size_t i = 0; i < n; ++i) {
                const bool finite = std::isfinite(result[i].x) && std::isfinite(result[i].y);
                mapped[first + i] = finite ? 1 : 0;
                if (finite)
                    out[first + i] = Point<float, 2>(result[i]);
            }
        }
    }
    /// Copies of the function's points, in its order.
    Halvane::Transforms::ControlPointList getControlPoints() const override {
        Halvane::Transforms::ControlPointList points;
        for (const Halvane::Transforms::ControlPoint* point : m_function->getPoints())
            points.push_back(*point);
        return points;
    }

private:
    std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> m_function;
};

/// What the canvas, the clipboard and the undo commands need of a control-point warp.
class PLYRACONTROL_EXPORT IForwardMapRBF {
public:
    /// The warp's own function (no copy).
    virtual std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> getRadialBasisFunction() const = 0;
    /// Takes `function` (or, when it is empty, a new regular rows × columns grid) with its
    /// points moved to where the present warp puts them.
    virtual void resample(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function, int rows,
                          int columns) = 0;
    /// (columns, rows).
    virtual Point<int, 2> getResolution() const = 0;
    /// Takes the function element found in `xml`: the document element or one of its following
    /// siblings, else the same one level down below the first of them, and so on. False (and
    /// nothing changed) when the text is no XML document or holds no such element; a malformed
    /// function element raises HalvaneParseException.
    virtual bool setRadialBasisFunction(const std::wstring& xml) = 0;
    virtual void toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
                       bool writeVersion) const = 0;
    /// Shares `function` and rebuilds both fields over it.
    virtual void assign(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function) = 0;

protected:
    IForwardMapRBF() = default;
    IForwardMapRBF(const IForwardMapRBF&) = default;
    IForwardMapRBF& operator=(const IForwardMapRBF&) = default;
    ~IForwardMapRBF() = default;
};

/// How far two fields lie apart over a 251 × 251 sample of the first one's plane.
struct FieldDifference {
    float maxError = -1.0f;             // the largest distance
    Point<float, 2> worstSample{0, 0};  // where it first occurs
    double rmsError = 0.0;              // root of the summed squares over 250²
};

/// The control-point warp: a thin-plate spline through freely placed points, each with an
/// original position in the input image and a current, warped position. Every new set gets one.
class PLYRACONTROL_EXPORT ForwardMapRBF : public ForwardMap, public IForwardMapRBF {
public:
    /// A regular rows × columns grid of unmoved points over `resolution`.
    ForwardMapRBF(const Point<int, 2>& resolution, int rows, int columns);
    /// Reads an "RBFWarp" element for a projector of `resolution`.
    ForwardMapRBF(const xercesc::DOMNode* element, const Point<int, 2>& resolution);
    /// Reads an "RBFWarp" element from XML text (UTF-8).
    ForwardMapRBF(const std::string& xml, const Point<int, 2>& resolution);
    /// A deep copy: the copy has a function of its own.
    ForwardMapRBF(const ForwardMapRBF& other);
    /// Copies the settings and shares `other`'s function.
    ForwardMapRBF& operator=(const ForwardMapRBF& other);
    ~ForwardMapRBF() override;

    std::unique_ptr<ForwardMap> clone() const override;

    Point<int, 2> getResolution() const override;
    Point<int, 2> getScreenDimensions() const override;
    Point<double, 2> map(float x, float y) const override;
    Halvane::Transforms::VectorField& getForwardMap() override;
    const Halvane::Transforms::VectorField& getForwardMap() const override;
    Halvane::Transforms::VectorField& getReverseMap() override;
    const Halvane::Transforms::VectorField& getReverseMap() const override;
    void rotate(float angle, float centreX, float centreY) override;
    void mirrorHorizontal(float x) override;
    void mirrorVertical(float y) override;
    /// Nothing to do: a spline has no constraints to re-establish.
    void enforceWarpContinuity() override;
    int numMovedPoints() const;

    std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> getRadialBasisFunction() const override;
    void resample(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function, int rows, int columns) override;
    /// Replaces the function by an approximation of the present warp with `count` points:
    /// the four corners, then one point at a time where the approximation is worst.
    void resample(int count);
    bool setRadialBasisFunction(const std::wstring& xml) override;
    /// Null raises PlyraException (InvalidArgument).
    void assign(std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> function) override;

    using ForwardMap::toXml;
    void toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
               bool writeVersion) const override;

    /// "RBFWarp".
    static const std::wstring& rbfWarpTag();

    /// A warp with few points that follows `source`: the four corners, then one point at a
    /// time at the sample of largest error while the RMS error exceeds `tolerance`. Stops early
    /// (with a warning) after the developer setting "maxCleanApproximationPoints" (256) points,
    /// when 8 points in a row have not lowered the best error so far, or when the function
    /// refuses a point.
    static std::unique_ptr<ForwardMapRBF> CreateCleanApproximation(const ForwardMap& source, double tolerance);

    /// Compares `a` with `b` at x = i / 250 · width, y = j / 250 · height (i, j = 0 … 250) of
    /// `a`'s plane. False (and `difference` untouched) when the fields differ in size.
    static bool compareFields(const Halvane::Transforms::VectorField& a, const Halvane::Transforms::VectorField& b,
                              FieldDifference& difference);

    static log4cxx::LoggerPtr log;

private:
    void build(const xercesc::DOMNode* element, const Point<int, 2>& resolution) override;
    /// Present size of the warp's function (the input resolution when it has none).
    Point<int, 2> functionSize() const;

    std::shared_ptr<Halvane::Transforms::IRadialBasisFunction> m_function;  // shared with the fields and callers
    std::unique_ptr<RBFVectorField<1>> m_forwardField;
    std::unique_ptr<RBFVectorField<0>> m_reverseField;
};
