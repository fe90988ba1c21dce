#pragma once

#include "Transforms/TransformsConfig.h"
#include "Transforms/ControlCurve.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/VectorField.h"

#include <xercesc/dom/DOMNode.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Halvane::Transforms {

/// A grid warp: rows × cols points over a regular grid of the width × height input, whose
/// current positions say where each grid node lands; in between, a smooth (C¹) surface
/// through every node, equal along each grid line to that line's curve. The originals are
/// always the regular grid. Copies are deep.
///
/// Thread rule: the forward and reverse fields may be read from any number of threads while
/// one thread edits the points (moves, rotations, mirrors); each read answers the mesh as it
/// was before or after an edit, never a half-made state. Edits, the curves, assignment and
/// destruction belong to one thread at a time; a copy may be taken on another thread while
/// that one edits.
class TRANSFORMS_API Mesh {
public:
    /// An unmoved rows × cols mesh over width × height; invalid sizes raise HalvaneException.
    Mesh(int rows, int cols, int width, int height);
    /// Reads a "mesh" element; malformed content raises HalvaneParseException. Not bordered.
    explicit Mesh(const xercesc::DOMNode* meshElement);
    /// `source` resampled onto a rows × cols grid: same size and bordered flag, new
    /// identifiers, each node where the source maps it.
    Mesh(int rows, int cols, const Mesh& source);
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    /// The moved-from mesh may only be destroyed or assigned.
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;
    virtual ~Mesh();

    int getRows() const;
    int getCols() const;
    int getWidth() const;
    int getHeight() const;
    /// Bordered: the outer ring stays on the image edge whenever a curve re-establishes its
    /// constraints (first and last point of each row at x = 0 and x = W, of each column at
    /// y = 0 and y = H). Setting the flag moves nothing by itself.
    void setIsBordered(bool bordered);
    bool isBordered() const;
    /// Changes with every edit of the points and with every assignment; any thread.
    Revision getRevision() const;

    /// Writes the "mesh" element at `indent` tabs; `inner` also writes the identifiers.
    void toXml(std::wostream& out, int indent, bool inner) const;

    /// Original → current. Lives as long as the mesh; never shared with a copy.
    VectorField& getForwardMesh();
    const VectorField& getForwardMesh() const;
    /// Current → original; (NaN, NaN) where no original maps to the point.
    VectorField& getReverseMesh();
    const VectorField& getReverseMesh() const;

    /// Turns the current positions by `angleDegrees` about the centre; originals stay.
    void rotate(float angleDegrees, float centreX, float centreY);
    /// Mirrors the current positions about the line X = x (Y = y); originals stay.
    void mirrorHorizontal(float x);
    void mirrorVertical(float y);

    /// Clears `curves`, then appends the row curves (owned by the mesh).
    void getHorizontalControlCurves(std::vector<IControlCurve*>& curves) const;
    /// Clears `curves`, then appends the column curves (owned by the mesh).
    void getVerticalControlCurves(std::vector<IControlCurve*>& curves) const;
    /// The curve of a row (column); null out of range.
    CubicControlCurve* getHorizontalControlCurve(int row) const;
    CubicControlCurve* getVerticalControlCurve(int col) const;
    /// The points in row-major order (owned by the mesh).
    ControlPointPtrList getPoints() const;
    ControlPoint* getPoint(int row, int col) const;
    /// The original position of node (row, col).
    Point<float, 2> getGridPosition(int row, int col) const;

    /// The element name of the mesh's XML form: "mesh".
    static const std::wstring& meshTag();

private:
    struct Impl;
    explicit Mesh(std::unique_ptr<Impl> impl);
    static std::unique_ptr<CubicControlCurve> makeCurveView(const detail::MeshFrame* frame, bool horizontal,
                                                            std::vector<ControlPoint*> points);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Halvane::Transforms
