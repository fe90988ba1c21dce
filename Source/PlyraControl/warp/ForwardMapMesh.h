#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/warp/ForwardMap.h"

#include <xercesc/dom/DOMNode.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Halvane::Transforms {
class IControlCurve;
class Mesh;
}  // namespace Halvane::Transforms

/// What the canvas and the undo commands need of a grid warp.
class PLYRACONTROL_EXPORT IForwardMapMesh {
public:
    virtual std::shared_ptr<Halvane::Transforms::Mesh> getMesh() const = 0;
    /// Changes the grid to columns × rows: takes `mesh`, or (when it is empty) the present
    /// mesh resampled onto the new grid. Nothing changes when the grid already has that size.
    virtual void setResolution(std::shared_ptr<Halvane::Transforms::Mesh> mesh, int columns, int rows) = 0;
    /// (columns, rows).
    virtual Point<int, 2> getResolution() const = 0;
    virtual void toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
                       bool writeVersion) const = 0;

protected:
    IForwardMapMesh() = default;
    IForwardMapMesh(const IForwardMapMesh&) = default;
    IForwardMapMesh& operator=(const IForwardMapMesh&) = default;
    ~IForwardMapMesh() = default;
};

/// The grid warp: a mesh of control curves (rows × columns nodes). The mesh's bordered flag
/// follows the warp's tiling flag.
class PLYRACONTROL_EXPORT ForwardMapMesh : public ForwardMap, public IForwardMapMesh {
public:
    /// A regular columns × rows grid over `resolution`. Fewer than 2 columns or rows raise
    /// PlyraException (GeneralError).
    ForwardMapMesh(int columns, int rows, const Point<int, 2>& resolution);
    /// Reads a "Warp" element for a projector of `resolution`.
    ForwardMapMesh(const xercesc::DOMNode* element, const Point<int, 2>& resolution);
    /// Reads a "Warp" element from XML text (UTF-8).
    ForwardMapMesh(const std::string& xml, const Point<int, 2>& resolution);
    /// A deep copy: the copy has a mesh of its own.
    ForwardMapMesh(const ForwardMapMesh& other);
    /// Copies the settings and shares `other`'s mesh.
    ForwardMapMesh& operator=(const ForwardMapMesh& other);
    ~ForwardMapMesh() override;

    std::unique_ptr<ForwardMap> clone() const override;

    std::shared_ptr<Halvane::Transforms::Mesh> getMesh() const override;
    void setResolution(std::shared_ptr<Halvane::Transforms::Mesh> mesh, int columns, int rows) override;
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
    /// Re-establishes every row's and then every column's constraints, from the middle of
    /// each curve outward.
    void enforceWarpContinuity() override;
    void setTilingEnabled(bool enabled) override;

    void getHorizontalControlCurves(std::vector<Halvane::Transforms::IControlCurve*>& curves) const;
    void getVerticalControlCurves(std::vector<Halvane::Transforms::IControlCurve*>& curves) const;

    using ForwardMap::toXml;
    void toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
               bool writeVersion) const override;

    /// "Warp".
    static const std::wstring& warpTag();

private:
    void build(const xercesc::DOMNode* element, const Point<int, 2>& resolution) override;

    std::shared_ptr<Halvane::Transforms::Mesh> m_mesh;  // shared with assigned warps and getMesh callers
};
