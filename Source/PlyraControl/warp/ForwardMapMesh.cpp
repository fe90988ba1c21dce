/*
 * Implements the grid warp by forwarding the geometry work to one Mesh behind a shared pointer,
 * while the settings live in the ForwardMap base. The grid and XML constructors end with a mesh in
 * place or with an exception, and lookups, turning and mirroring then go straight to that mesh.
 * Copying duplicates the mesh, assignment shares it. The base keeps the tiling flag and the mesh
 * carries it as its bordered flag, which a read can settle only once both are known.
 */
#include "PlyraControl/warp/ForwardMapMesh.h"

#include "PlyraControl/PlyraException.h"
#include "Common/HalvaneException.h"
#include "Transforms/ControlCurve.h"
#include "Transforms/Mesh.h"

using Halvane::Transforms::IControlCurve;
using Halvane::Transforms::Mesh;
using Halvane::Transforms::VectorField;

namespace {

// A move by zero lets a curve re-establish its constraints: from the middle point outward.
void settleCurves(const std::vector<IControlCurve*>& curves) {
    for (IControlCurve* curve : curves) {
        const int count = curve->getNumberOfPoints();
        const int middle = count / 2;
        // The middle point goes first, then each side is walked away from it. Five points are
        // visited as 2, 1, 0, 3, 4; with four points the middle is 2 and the order is 2, 1, 0, 3.
        curve->pointMoved(curve->getControlPoint(middle), 0.0f, 0.0f);
        for (int i = middle - 1; i >= 0; --i)
            curve->pointMoved(curve->getControlPoint(i), 0.0f, 0.0f);
        for (int i = middle + 1; i < count; ++i)
            curve->pointMoved(curve->getControlPoint(i), 0.0f, 0.0f);
    }
}

}  // namespace

ForwardMapMesh::ForwardMapMesh(int columns, int rows, const Point<int, 2>& resolution) : ForwardMap(resolution) {
    if (columns < 2 || rows < 2)
        PLYRA_THROW(PlyraException::GeneralError, L"Invalid grid resolution specified for forward map");
    // Mesh takes rows before columns, the reverse of this constructor's own order.
    m_mesh = std::make_shared<Mesh>(rows, columns, resolution.x, resolution.y);
}

ForwardMapMesh::ForwardMapMesh(const xercesc::DOMNode* element, const Point<int, 2>& resolution)
    : ForwardMap(resolution) {
    // Has to run in this body: only now does the virtual call reach this class's build, which is
    // still pure virtual while the ForwardMap constructor runs.
    build(element, resolution);
}

ForwardMapMesh::ForwardMapMesh(const std::string& xml, const Point<int, 2>& resolution) : ForwardMap(resolution) {
    buildFromText(xml, resolution);
}

ForwardMapMesh::ForwardMapMesh(const ForwardMapMesh& other) : ForwardMap(other), IForwardMapMesh(other) {
    if (other.m_mesh) {
        m_mesh = std::make_shared<Mesh>(*other.m_mesh);
        // The flag comes from the base part, which is constructed before this body runs.
        m_mesh->setIsBordered(isTilingEnabled());
    }
}

ForwardMapMesh& ForwardMapMesh::operator=(const ForwardMapMesh& other) {
    if (this != &other) {
        ForwardMap::operator=(other);
        // Only the pointer is copied, so turning or mirroring one of the two warps afterwards
        // changes the other as well. Use clone() for an independent warp.
        m_mesh = other.m_mesh;
    }
    return *this;
}

ForwardMapMesh::~ForwardMapMesh() = default;

std::unique_ptr<ForwardMap> ForwardMapMesh::clone() const {
    return std::make_unique<ForwardMapMesh>(*this);
}

std::shared_ptr<Mesh> ForwardMapMesh::getMesh() const {
    return m_mesh;
}

void ForwardMapMesh::setResolution(std::shared_ptr<Mesh> mesh, int columns, int rows) {
    // With the size unchanged, a passed `mesh` is dropped too. Otherwise it is taken as it is, and
    // columns and rows are not compared with it.
    if (m_mesh && m_mesh->getCols() == columns && m_mesh->getRows() == rows)
        return;
    if (!mesh) {
        if (m_mesh) {
            mesh = std::make_shared<Mesh>(rows, columns, *m_mesh);
        } else {
            const Point<int, 2> size = getInputResolution();
            mesh = std::make_shared<Mesh>(rows, columns, size.x, size.y);
            mesh->setIsBordered(isTilingEnabled());
        }
    }
    // The old mesh lives on while other warps or getMesh callers hold it; field references
    // obtained from this warp earlier last no longer than that.
    m_mesh = std::move(mesh);
}

Point<int, 2> ForwardMapMesh::getResolution() const {
    return {m_mesh->getCols(), m_mesh->getRows()};
}

Point<int, 2> ForwardMapMesh::getScreenDimensions() const {
    return {m_mesh->getWidth(), m_mesh->getHeight()};
}

Point<double, 2> ForwardMapMesh::map(float x, float y) const {
    return Point<double, 2>(m_mesh->getForwardMesh().map(x, y));
}

VectorField& ForwardMapMesh::getForwardMap() {
    return m_mesh->getForwardMesh();
}
const VectorField& ForwardMapMesh::getForwardMap() const {
    return m_mesh->getForwardMesh();
}
VectorField& ForwardMapMesh::getReverseMap() {
    return m_mesh->getReverseMesh();
}
const VectorField& ForwardMapMesh::getReverseMap() const {
    return m_mesh->getReverseMesh();
}

void ForwardMapMesh::rotate(float angle, float centreX, float centreY) {
    m_mesh->rotate(angle, centreX, centreY);
}
void ForwardMapMesh::mirrorHorizontal(float x) {
    m_mesh->mirrorHorizontal(x);
}
void ForwardMapMesh::mirrorVertical(float y) {
    m_mesh->mirrorVertical(y);
}

void ForwardMapMesh::enforceWarpContinuity() {
    std::vector<IControlCurve*> curves;
    m_mesh->getHorizontalControlCurves(curves);
    settleCurves(curves);
    m_mesh->getVerticalControlCurves(curves);
    settleCurves(curves);
}

void ForwardMapMesh::setTilingEnabled(bool enabled) {
    ForwardMap::setTilingEnabled(enabled);
    // The flag can be set while the settings are being read and no mesh exists yet; build then
    // passes it on at its end.
    if (m_mesh)
        m_mesh->setIsBordered(enabled);
}

void ForwardMapMesh::getHorizontalControlCurves(std::vector<IControlCurve*>& curves) const {
    m_mesh->getHorizontalControlCurves(curves);
}

void ForwardMapMesh::getVerticalControlCurves(std::vector<IControlCurve*>& curves) const {
    m_mesh->getVerticalControlCurves(curves);
}

void ForwardMapMesh::toXml(std::wostream& out, int indent, bool innerFlag, const std::wstring& version,
                           bool writeVersion) const {
    // The lambda captures by reference, so it may only run before this call returns.
    writeWarpElement(out, indent, warpTag(), version, writeVersion, [&](std::wostream& stream, int geometryIndent) {
        m_mesh->toXml(stream, geometryIndent, innerFlag);
    });
}

const std::wstring& ForwardMapMesh::warpTag() {
    static const std::wstring tag = L"Warp";
    return tag;
}

void ForwardMapMesh::build(const xercesc::DOMNode* node, const Point<int, 2>& resolution) {
    const xercesc::DOMElement* element = asElement(node);
    if (!element)
        HALVANE_THROW(HalvaneParseException, L"Failed to parse xml into ForwardMapMesh");
    readWarpElement(*element, resolution, Mesh::meshTag(), [&](const xercesc::DOMElement& child) {
        // A mesh already present means an earlier child supplied one, so a second mesh element is
        // an error and does not replace the first.
        if (m_mesh)
            PLYRA_THROW(PlyraException::InvalidDocumentContent, L"Mesh specified multiple times in plyra file");
        auto mesh = std::make_shared<Mesh>(&child);
        // Checked on the local mesh, so one of the wrong size never reaches m_mesh.
        if (mesh->getWidth() != resolution.x || mesh->getHeight() != resolution.y)
            HALVANE_THROW(HalvaneParseException, L"The projector resolution does not match.");
        m_mesh = std::move(mesh);
    });
    if (!m_mesh)
        PLYRA_THROW(PlyraException::InvalidDocumentContent, L"Mesh not specified in plyra file");
    // Covers both orders of reading: setTilingEnabled cannot reach a mesh that is read after the
    // flag.
    m_mesh->setIsBordered(isTilingEnabled());
}
