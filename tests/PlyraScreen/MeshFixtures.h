#pragma once

#include "PlyraScreen/MeshScreen.h"
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace MeshTest {

using namespace PlyraScreen;

inline MeshVertex corner(const Point3D& position, const Point2D& uv = kUnsetUV) {
    MeshVertex vertex;
    vertex.position = position;
    vertex.uv = uv;
    return vertex;
}

inline Triangle triangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    Triangle t;
    t.setCorner(0, a);
    t.setCorner(1, b);
    t.setCorner(2, c);
    t.computeDerived();
    for (MeshVertex& k : t.corners)
        k.normal = t.normal;
    return t;
}

/// A mesh screen over triangles given by the test.
class TriangleMesh : public MeshScreen {
public:
    explicit TriangleMesh(std::vector<Triangle> triangles = {}, bool parameterized = true)
        : m_parameterized(parameterized) {
        setTriangles(std::move(triangles));
    }
    void setTriangles(std::vector<Triangle> triangles) {
        m_triangles = std::move(triangles);
        addScreenToScene();
    }
    void rebuildScene() { addScreenToScene(); }
    std::vector<ScreenPolyline> grid(int lines) const { return calculateGrid(lines); }

    const std::string& getType() const override {
        static const std::string name = "class TriangleMesh";
        return name;
    }
    void serialize(std::wostream&, int) override {}
    void deserialize(xercesc::DOMNode*) override {}
    void updateGeometry(IScreenConfig*) override {}
    bool hasParameterization() const override { return m_parameterized; }

    /// How many scene buffers may still be had; -1: no limit.
    mutable int buffersLeft = -1;

protected:
    void* allocateSceneBuffer(std::size_t bytes) const override {
        if (buffersLeft == 0)
            return nullptr;
        if (buffersLeft > 0)
            --buffersLeft;
        return MeshScreen::allocateSceneBuffer(bytes);
    }

private:
    bool m_parameterized;
};

/// A rows x columns grid of squares in the plane y = `y`, x from x0 to x0 + width and z from
/// z0 + height down to z0, with UV (0, 0) at the top left; two triangles per square, facing -y
/// when `facingViewer`.
inline std::vector<Triangle> planeGrid(int columns, int rows, double y = 0.0, double x0 = -1.0, double z0 = -1.0,
                                       double width = 2.0, double height = 2.0, bool facingViewer = true) {
    std::vector<Triangle> triangles;
    const auto at = [&](int i, int j) {
        const double u = static_cast<double>(i) / columns, v = static_cast<double>(j) / rows;
        return corner({x0 + width * u, y, z0 + height * (1 - v)}, {u, v});
    };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const MeshVertex a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (facingViewer) {
                triangles.push_back(triangle(a, c, b));
                triangles.push_back(triangle(a, d, c));
            } else {
                triangles.push_back(triangle(a, b, c));
                triangles.push_back(triangle(a, c, d));
            }
        }
    }
    return triangles;
}

/// An OBJ text of a flat grid in the file's x-y plane (z = 0), UV in [0, 1], normals (0, 0, 1).
inline std::string objGrid(int columns, int rows) {
    std::string text = "# grid\nvn 0 0 1\n";
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i)
            text += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\nvt " +
                    std::to_string(static_cast<double>(i) / columns) + " " +
                    std::to_string(static_cast<double>(j) / rows) + "\n";
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int a = j * (columns + 1) + i + 1, b = a + 1, c = a + columns + 2, d = a + columns + 1;
            const auto k = [](int n) { return std::to_string(n) + "/" + std::to_string(n) + "/1"; };
            text += "f " + k(a) + " " + k(b) + " " + k(c) + " " + k(d) + "\n";
        }
    return text;
}

}  // namespace MeshTest
