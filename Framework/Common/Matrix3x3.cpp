/*
 * Inverts 3 x 3 matrices in place by elimination, and scales vectors to unit length.
 */
#include "Common/Matrix3x3.h"

#include <cmath>
#include <utility>

namespace Common {

bool invertMatrix3x3(const Matrix3x3& input, Matrix3x3& output) {
    output = input;
    int pivotRows[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        int best = i;
        for (int r = i + 1; r < 3; ++r) {
            if (std::fabs(output[r][i]) > std::fabs(output[best][i]))
                best = r;
        }
        // Bringing up the largest remaining entry of the column limits rounding errors and avoids
        // a zero pivot where possible.
        std::swap(output[i], output[best]);
        pivotRows[i] = best;
        const double pivot = output[i][i];
        // The negated comparison also rejects a NaN pivot.
        if (!(std::fabs(pivot) >= 1e-6))
            return false;
        // Column i now starts to hold the inverse: 1 divided by pivot 4 leaves 0.25 here.
        output[i][i] = 1.0;
        for (int c = 0; c < 3; ++c)
            output[i][c] /= pivot;
        for (int j = 0; j < 3; ++j) {
            if (j == i)
                continue;
            const double f = output[j][i];
            output[j][i] = 0.0;
            for (int c = 0; c < 3; ++c)
                output[j][c] -= f * output[i][c];
        }
    }
    // Row swaps of the input become column swaps of the inverse, undone last to first.
    for (int i = 2; i >= 0; --i) {
        if (pivotRows[i] != i) {
            for (int r = 0; r < 3; ++r)
                std::swap(output[r][i], output[r][pivotRows[i]]);
        }
    }
    return true;
}

Point<double, 3> normalize3(const Point<double, 3>& v) {
    // Avoids dividing zero by zero.
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0)
        return v;
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace Common
