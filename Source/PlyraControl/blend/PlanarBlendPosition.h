#pragma once

/// A set's cell on the planar blend canvas, in canvas fractions (0 at the left and top edges,
/// 1 at the right and bottom edges). The whole canvas is (0, 0, 1, 1).
struct PlanarBlendPosition {
    double left = 0.0;
    double top = 0.0;
    double right = 1.0;
    double bottom = 1.0;

    bool operator==(const PlanarBlendPosition& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const PlanarBlendPosition& o) const { return !(*this == o); }
};
