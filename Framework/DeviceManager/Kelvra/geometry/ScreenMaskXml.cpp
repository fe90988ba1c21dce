#include "DeviceManager/Kelvra/geometry/ScreenMaskXml.h"

#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

namespace Halvane::KelvraDevice {

namespace {

constexpr int kCurvePoints = 20;
constexpr double kSingularDeterminant = 1e-10;
constexpr double kSamplingSlack = 0.00001;

MaskPoint midpoint(const MaskPoint& a, const MaskPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

MaskPoint swapped(const MaskPoint& p) {
    return {p.y, p.x};
}

// A number as a default output stream writes it (%g with six digits), in any locale.
void writeNumber(std::ostream& out, double value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    out.write(text, written.ptr - text);
}

double determinant(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

void CScreenFileSetupToScreenMask(const LibClientApi::CScreenFileSetup& setup, ScreenMask& mask) {
    mask.topLeft = {double(setup.getTopLeftX()), double(setup.getTopLeftY())};
    mask.topRight = {double(setup.getTopRightX()) + 1, double(setup.getTopRightY())};
    mask.bottomLeft = {double(setup.getBottomLeftX()), double(setup.getBottomLeftY()) + 1};
    mask.bottomRight = {double(setup.getBottomRightX()) + 1, double(setup.getBottomRightY()) + 1};
    mask.topMiddle = midpoint(mask.topLeft, mask.topRight);
    mask.topMiddle.y += setup.getTopEdgeOffset();
    mask.bottomMiddle = midpoint(mask.bottomLeft, mask.bottomRight);
    mask.bottomMiddle.y += setup.getBottomEdgeOffset();
    mask.leftMiddle = midpoint(mask.topLeft, mask.bottomLeft);
    mask.leftMiddle.x += setup.getLeftEdgeOffset();
    mask.rightMiddle = midpoint(mask.bottomRight, mask.topRight);
    mask.rightMiddle.x += setup.getRightEdgeOffset();
}

bool fitQuadratic(const MaskPoint& p1, const MaskPoint& p2, const MaskPoint& p3, std::array<double, 3>& coefficients) {
    // Two equal x values make two equal rows: singular, whatever the rounding of the
    // determinant says.
    if (p1.x == p2.x || p2.x == p3.x || p1.x == p3.x)
        return false;
    double m[3][3] = {{p1.x * p1.x, p1.x, 1}, {p2.x * p2.x, p2.x, 1}, {p3.x * p3.x, p3.x, 1}};
    if (!std::isfinite(determinant(m)) || std::fabs(determinant(m)) < kSingularDeterminant)
        return false;
    // The inverse by elimination with partial pivoting, then times (y1, y2, y3).
    double inverse[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int column = 0; column < 3; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 3; ++row)
            if (std::fabs(m[row][column]) > std::fabs(m[pivot][column]))
                pivot = row;
        std::swap(m[pivot], m[column]);
        std::swap(inverse[pivot], inverse[column]);
        const double scale = m[column][column];
        for (int k = 0; k < 3; ++k) {
            m[column][k] /= scale;
            inverse[column][k] /= scale;
        }
        for (int row = 0; row < 3; ++row) {
            if (row == column)
                continue;
            const double factor = m[row][column];
            for (int k = 0; k < 3; ++k) {
                m[row][k] -= factor * m[column][k];
                inverse[row][k] -= factor * inverse[column][k];
            }
        }
    }
    const double y[3] = {p1.y, p2.y, p3.y};
    for (int row = 0; row < 3; ++row)
        coefficients[row] = inverse[row][0] * y[0] + inverse[row][1] * y[1] + inverse[row][2] * y[2];
    return true;
}

MaskCurve augmentQuadraticCurve(MaskPoint start, MaskPoint middle, MaskPoint end, bool xIsParameter) {
    if (!xIsParameter) {
        start = swapped(start);
        middle = swapped(middle);
        end = swapped(end);
    }
    MaskCurve curve;
    std::array<double, 3> c{0, 0, 0};
    const bool straight = (start.x == middle.x && middle.x == end.x) || (start.y == middle.y && middle.y == end.y);
    // No quadratic either when two of the points share the parameter: the edge is then the
    // polyline through the three, not a curve on the axis.
    if (straight || !fitQuadratic(start, middle, end, c)) {
        curve = {start, middle, end};
    } else {
        const double step = (end.x - start.x) / (kCurvePoints - 1);
        for (int k = 0;; ++k) {
            const double p = start.x + k * step;
            if ((p - start.x) * (p + step - end.x) > kSamplingSlack)
                break;
            curve.push_back({p, c[0] * p * p + c[1] * p + c[2]});
        }
        // The corners as they are, not as the fitted curve rounds them (7e-15 for 0).
        curve.front() = start;
        curve.push_back(end);
    }
    if (!xIsParameter)
        std::transform(curve.begin(), curve.end(), curve.begin(), swapped);
    return curve;
}

void serializeMaskCurve(MaskCurve curve, std::ostream& out, const std::string& name) {
    out << "\t<Curve name=\"" << name << "\">\n";
    const std::size_t m = curve.size();
    for (std::size_t j = 0; j + 1 < m; ++j) {
        out << "\t\t";
        writeNumber(out, double(j) / double(m - 1));
        out << ' ';
        writeNumber(out, curve[j].x);
        out << ' ';
        writeNumber(out, curve[j].y);
        out << '\n';
    }
    out << "\t</Curve>\n";
}

std::string serializeMask(MaskCurve top, MaskCurve left, MaskCurve bottom, MaskCurve right) {
    std::reverse(bottom.begin(), bottom.end());
    std::reverse(left.begin(), left.end());
    std::ostringstream out;
    out << "<Mask>\n";
    serializeMaskCurve(std::move(top), out, "top");
    serializeMaskCurve(std::move(right), out, "right");
    serializeMaskCurve(std::move(bottom), out, "bottom");
    serializeMaskCurve(std::move(left), out, "left");
    out << "</Mask>\n";
    return out.str();
}

std::string getStoredMaskXml(const LibClientApi::CScreenFileSetup& setup) {
    ScreenMask mask;
    CScreenFileSetupToScreenMask(setup, mask);
    MaskCurve top = augmentQuadraticCurve(mask.topLeft, mask.topMiddle, mask.topRight, true);
    MaskCurve bottom = augmentQuadraticCurve(mask.bottomLeft, mask.bottomMiddle, mask.bottomRight, true);
    MaskCurve left = augmentQuadraticCurve(mask.topLeft, mask.leftMiddle, mask.bottomLeft, false);
    MaskCurve right = augmentQuadraticCurve(mask.topRight, mask.rightMiddle, mask.bottomRight, false);
    return serializeMask(std::move(top), std::move(left), std::move(bottom), std::move(right));
}

}  // namespace Halvane::KelvraDevice
