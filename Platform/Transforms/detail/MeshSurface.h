#pragma once

#include "Transforms/detail/Newton.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The mesh warp's surface: a tensor-product Catmull-Rom spline of the node displacements
// over the regular source grid, with linearly extrapolated phantom nodes beyond the border
// and a first-order extension outside the domain.
namespace Halvane::Transforms::detail {

/// The regular source grid of a mesh.
struct MeshGeometry {
    int rows = 2, cols = 2;
    double width = 1, height = 1;
    double spacingX = 1, spacingY = 1;
    std::vector<double> nodeX;  // the grid positions exactly as the points store them (floats)
    std::vector<double> nodeY;

    MeshGeometry() = default;
    MeshGeometry(int rows_, int cols_, int width_, int height_)
        : rows(rows_), cols(cols_), width(width_), height(height_), spacingX(double(width_) / (cols_ - 1)),
          spacingY(double(height_) / (rows_ - 1)) {
        nodeX.resize(static_cast<std::size_t>(cols));
        nodeY.resize(static_cast<std::size_t>(rows));
        for (int c = 0; c < cols; ++c)
            nodeX[static_cast<std::size_t>(c)] = gridCoordinate(width_, c, cols);
        for (int r = 0; r < rows; ++r)
            nodeY[static_cast<std::size_t>(r)] = gridCoordinate(height_, r, rows);
    }

    /// Coordinate of grid line k of n over [0, size], as a float.
    static float gridCoordinate(int size, int k, int n) { return static_cast<float>(double(size) * k / (n - 1)); }

    /// Cell and local parameter of a coordinate within [0, size]. A coordinate equal to a
    /// node's stored position gets the exact parameter of that node.
    static void locate(double v, const std::vector<double>& nodes, double spacing, int& cell, double& t) {
        const int cells = static_cast<int>(nodes.size()) - 1;
        cell = std::clamp(static_cast<int>(std::floor(v / spacing)), 0, cells - 1);
        if (v == nodes[static_cast<std::size_t>(cell)])
            t = 0.0;
        else if (v == nodes[static_cast<std::size_t>(cell) + 1])
            t = 1.0;
        else
            t = v / spacing - cell;
    }
};

inline void catmullRomWeights(double t, double w[4], double dw[4]) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    w[0] = (-t3 + 2 * t2 - t) / 2;
    w[1] = (3 * t3 - 5 * t2 + 2) / 2;
    w[2] = (-3 * t3 + 4 * t2 + t) / 2;
    w[3] = (t3 - t2) / 2;
    if (dw) {
        dw[0] = (-3 * t2 + 4 * t - 1) / 2;
        dw[1] = (9 * t2 - 10 * t) / 2;
        dw[2] = (-9 * t2 + 8 * t + 1) / 2;
        dw[3] = (3 * t2 - 2 * t) / 2;
    }
}

/// The displacement (and its derivatives by the cell parameters) in cell (i, j) at (tu, tv).
/// `d(r, c)` answers the displacement of node (r, c) of the real grid.
template <typename Displacement>
void evaluateCell(const MeshGeometry& g, const Displacement& d, int i, double tu, int j, double tv, P2& value, P2* du,
                  P2* dv) {
    const auto inRow = [&](int r, int c) -> P2 {
        if (c < 0)
            return d(r, 0) * 2.0 - d(r, 1);
        if (c >= g.cols)
            return d(r, g.cols - 1) * 2.0 - d(r, g.cols - 2);
        return d(r, c);
    };
    const auto node = [&](int r, int c) -> P2 {
        if (r < 0)
            return inRow(0, c) * 2.0 - inRow(1, c);
        if (r >= g.rows)
            return inRow(g.rows - 1, c) * 2.0 - inRow(g.rows - 2, c);
        return inRow(r, c);
    };
    double wu[4], wv[4], dwu[4], dwv[4];
    catmullRomWeights(tu, wu, du ? dwu : nullptr);
    catmullRomWeights(tv, wv, dv ? dwv : nullptr);
    value = P2(0.0, 0.0);
    P2 sumDu(0.0, 0.0), sumDv(0.0, 0.0);
    for (int b = 0; b < 4; ++b) {
        P2 row(0.0, 0.0), rowDu(0.0, 0.0);
        for (int a = 0; a < 4; ++a) {
            const P2 n = node(j + b - 1, i + a - 1);
            row += n * wu[a];
            if (du)
                rowDu += n * dwu[a];
        }
        value += row * wv[b];
        if (du)
            sumDu += rowDu * wv[b];
        if (dv)
            sumDv += row * dwv[b];
    }
    if (du)
        *du = sumDu;
    if (dv)
        *dv = sumDv;
}

/// f(p) = p + displacement, extended linearly outside [0, W] × [0, H] with the edge's
/// one-sided derivative. `j` (optional) receives the Jacobian.
template <typename Displacement>
P2 evaluateSurface(const MeshGeometry& g, const Displacement& d, const P2& p, Jacobian* jacobian) {
    if (!isFinite(p)) {
        if (jacobian)
            *jacobian = Jacobian{};
        return P2(std::nan(""), std::nan(""));
    }
    const P2 clamped(std::clamp(p.x, 0.0, g.width), std::clamp(p.y, 0.0, g.height));
    int i = 0, j = 0;
    double tu = 0.0, tv = 0.0;
    MeshGeometry::locate(clamped.x, g.nodeX, g.spacingX, i, tu);
    MeshGeometry::locate(clamped.y, g.nodeY, g.spacingY, j, tv);
    const bool outside = clamped.x != p.x || clamped.y != p.y;
    const bool wantDerivatives = jacobian || outside;
    P2 value, du, dv;
    evaluateCell(g, d, i, tu, j, tv, value, wantDerivatives ? &du : nullptr, wantDerivatives ? &dv : nullptr);
    Jacobian jac;
    if (wantDerivatives) {
        jac.xx = 1.0 + du.x / g.spacingX;
        jac.xy = dv.x / g.spacingY;
        jac.yx = du.y / g.spacingX;
        jac.yy = 1.0 + dv.y / g.spacingY;
    }
    P2 f = clamped + value;
    if (outside) {
        const P2 e = p - clamped;
        f = P2(f.x + jac.xx * e.x + jac.xy * e.y, f.y + jac.yx * e.x + jac.yy * e.y);
    }
    if (jacobian)
        *jacobian = jac;
    return f;
}

}  // namespace Halvane::Transforms::detail
