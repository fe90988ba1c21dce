#pragma once

#include "Transforms/TransformsConfig.h"
#include "Transforms/ControlPoint.h"

#include <xercesc/dom/DOMNode.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace Halvane::Transforms {

/// What the last solve of a function did (for tests and benchmarks).
struct TpsDiagnostics {
    int activeCentres = 0;   // distinct finite centres
    int mergedPoints = 0;    // points folded into an earlier centre
    int excludedPoints = 0;  // points with a non-finite value
    int polynomialRank = 0;  // 0 (no centre), 1 (translation), 2 (collinear centres) or 3
    bool regularised = false;
    bool affineFallback = false;
    std::uint64_t factorisations = 0;     // systems factored by this function
    std::uint64_t backSubstitutions = 0;  // solves that reused or followed a factorisation
    std::uint64_t seedGridBuilds = 0;     // reverse-map seed grids built by this function
};

/// A control-point warp: a thin-plate spline through freely placed points, mapping original
/// (input) positions to current (warped) ones and back.
class TRANSFORMS_API IRadialBasisFunction {
public:
    virtual ~IRadialBasisFunction();

    /// Adds a point with these values; null (and nothing changed) when it is refused: a
    /// non-finite coordinate, an identifier that another point has or that contains a blank,
    /// or kMaxSolverPoints reached. An empty identifier gets a new one.
    virtual ControlPoint* addPoint(float x, float y, float originalX, float originalY, const std::wstring& uid,
                                   bool solveNow) = 0;
    virtual ControlPoint* addPoint(float x, float y, float originalX, float originalY, bool solveNow) = 0;
    /// Takes the point over. True when it was added; a refused point is deleted at once. A
    /// point that is already this function's gives false and stays.
    virtual bool addPoint(ControlPoint* point, bool solveNow) = 0;
    /// Removes and deletes one of this function's points; false when it is not one of them.
    virtual bool deletePoint(ControlPoint* point, bool solveNow) = 0;
    /// The original position whose current position is `p`; (NaN, NaN) when it cannot be found.
    virtual Point<double, 2> mapBackward(const Point<double, 2>& p) const = 0;
    /// The current position of the original position `p` (defined on the whole plane).
    virtual Point<double, 2> mapForward(const Point<double, 2>& p) const = 0;
    virtual bool tryMapBackward(const Point<double, 2>& p, Point<double, 2>& out) const = 0;
    virtual bool tryMapForward(const Point<double, 2>& p, Point<double, 2>& out) const = 0;
    /// out[i] = mapForward(points[i]) for `count` points; a function may answer them in one
    /// go (the same bits as one by one).
    virtual void mapForwardMany(const Point<double, 2>* points, Point<double, 2>* out, std::size_t count) const;
    virtual int getRows() const = 0;
    virtual int getCols() const = 0;
    virtual int getHeight() const = 0;
    virtual int getWidth() const = 0;
    /// The points, in list order (pointers owned by the function).
    virtual ControlPointPtrList getPoints() const = 0;
    virtual ControlPoint* getPointAt(int index) const = 0;
    virtual int numPoints() const = 0;
    virtual int numMovedPoints() const = 0;
    /// Changes with every edit of the points (added, deleted, moved) and with every
    /// assignment; any thread.
    virtual Revision getRevision() const = 0;
    /// Turns the current positions by `angleDegrees` about the centre (clockwise on screen).
    virtual void rotate(double angleDegrees, double centreX, double centreY) = 0;
    /// Mirrors the current positions about the line X = x (Y = y); originals stay.
    virtual void mirrorHorizontal(double x) = 0;
    virtual void mirrorVertical(double y) = 0;
    /// Brings the spline up to date with the points; nothing to do when nothing changed.
    virtual void doThinPlateSpline() = 0;
    /// Writes the function's element at `indent` tabs; `inner` also writes the identifiers.
    virtual void toXml(std::wostream& out, int indent, bool inner) const = 0;
    /// True when (originalX, originalY) lies on an intersection of the nominal grid.
    virtual bool isPointOnGridIntersection(float originalX, float originalY) const = 0;
    virtual std::unique_ptr<IRadialBasisFunction> clone() const = 0;
};

/// The thin-plate spline warp. Copies are deep (new points, same values and identifiers)
/// and share the solved state.
///
/// Thread rule: const operations (mapForward, mapBackward and the others) may run on any
/// number of threads while one thread edits the points and re-solves; every reader holds the
/// solved state it reads, so a read during an edit answers either the function before or the
/// one after the edit. Edits come from one thread at a time, and a copy may be taken on
/// another thread while that one edits. Assignment and destruction are not concurrent with
/// anything else.
class TRANSFORMS_API RadialBasisFunction : public IRadialBasisFunction {
public:
    /// A function over width × height with a regular rows × cols grid of unmoved points
    /// (row-major, corners included) when `createGrid`. Invalid sizes raise HalvaneException.
    RadialBasisFunction(int width, int height, int rows, int cols, bool createGrid = true);
    /// A function through the given points, which it takes over (null entries are skipped).
    /// rows and cols are the nominal grid. Invalid sizes raise HalvaneException; a point that
    /// belongs to another owner raises std::invalid_argument, and then nothing is taken over.
    RadialBasisFunction(int width, int height, ControlPointPtrList points, int rows, int cols);
    RadialBasisFunction(const RadialBasisFunction& other);
    RadialBasisFunction& operator=(const RadialBasisFunction& other);
    /// The moved-from function may only be destroyed or assigned.
    RadialBasisFunction(RadialBasisFunction&& other) noexcept;
    RadialBasisFunction& operator=(RadialBasisFunction&& other) noexcept;
    ~RadialBasisFunction() override;

    ControlPoint* addPoint(float x, float y, float originalX, float originalY, const std::wstring& uid,
                           bool solveNow) override;
    ControlPoint* addPoint(float x, float y, float originalX, float originalY, bool solveNow) override;
    bool addPoint(ControlPoint* point, bool solveNow) override;
    bool deletePoint(ControlPoint* point, bool solveNow) override;
    Point<double, 2> mapBackward(const Point<double, 2>& p) const override;
    Point<double, 2> mapForward(const Point<double, 2>& p) const override;
    bool tryMapBackward(const Point<double, 2>& p, Point<double, 2>& out) const override;
    bool tryMapForward(const Point<double, 2>& p, Point<double, 2>& out) const override;
    /// One look at the solved state for all the points.
    void mapForwardMany(const Point<double, 2>* points, Point<double, 2>* out, std::size_t count) const override;
    int getRows() const override;
    int getCols() const override;
    int getHeight() const override;
    int getWidth() const override;
    ControlPointPtrList getPoints() const override;
    ControlPoint* getPointAt(int index) const override;
    int numPoints() const override;
    Revision getRevision() const override;
    int numMovedPoints() const override;
    void rotate(double angleDegrees, double centreX, double centreY) override;
    void mirrorHorizontal(double x) override;
    void mirrorVertical(double y) override;
    void doThinPlateSpline() override;
    void toXml(std::wostream& out, int indent, bool inner) const override;
    bool isPointOnGridIntersection(float originalX, float originalY) const override;
    std::unique_ptr<IRadialBasisFunction> clone() const override;

    /// What the solve for the present points did (solves first when needed).
    TpsDiagnostics diagnostics() const;

    /// The element name of the function's XML form: "RadialBasisFunction".
    static const std::wstring& rbfTag();

private:
    struct Impl;
    ControlPoint* addValues(float x, float y, float originalX, float originalY, const std::wstring& uid, bool solveNow);
    std::unique_ptr<Impl> m_impl;
};

/// Reads a function element. The size is (width, height) when they are above 0, else the
/// element's; a different size scales every coordinate onto it. Malformed content raises
/// HalvaneParseException.
TRANSFORMS_API RadialBasisFunction makeRadialBasisFunctionFromXmlNode(const xercesc::DOMNode* node, int width,
                                                                      int height);

}  // namespace Halvane::Transforms
