/*
 * Turns control points into a projector's JSON mesh text and reads such text back into a
 * radial-basis function. Reading checks the header values, then collects all points into plain
 * structs, infers the grid from them and only then creates the function and adds the points, so
 * malformed text is refused before a function exists.
 */
#include "Transforms/JsonMesh.h"

#include "Transforms/ControlPoint.h"

#include "Common/JsonCompat.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Halvane::Transforms {

std::string writeJsonMesh(int width, int height, const ControlPointList& points) {
    std::string text = "{\"whiteWarp\":{\"algorithm\":\"tps\",\"width\":";
    text += std::to_string(width);
    text += ",\"height\":";
    text += std::to_string(height);
    text += ",\"numPoints\":";
    text += std::to_string(points.size());
    text += ",\"points\":[";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i)
            text += ',';
        text += points[i].toJson();
    }
    text += "]}}";
    return text;
}

namespace {

struct MeshPoint {
    float x = 0.0f;
    float y = 0.0f;
    float originalX = 0.0f;
    float originalY = 0.0f;
};

bool readSize(const Json::Value& mesh, const char* name, int& out) {
    const Json::Value& value = mesh[name];
    // isIntegral also accepts a real with a whole value, such as 1920.0; a missing member reads as
    // null and is refused here.
    if (!value.isIntegral() || value.asLargestInt() < 1 || value.asLargestInt() > kMaxImageDimension)
        return false;
    out = static_cast<int>(value.asLargestInt());
    return true;
}

bool readCoordinate(const Json::Value& object, const char* name, float& out) {
    const Json::Value& value = object[name];
    if (!value.isNumeric())
        return false;
    const double number = value.asDouble();
    // The range is tested in double before narrowing, since converting a value beyond the float
    // range, such as 1e39, is undefined.
    if (!std::isfinite(number) || std::fabs(number) > double(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(number);
    return true;
}

bool readPosition(const Json::Value& point, const char* name, float& x, float& y) {
    const Json::Value& position = point[name];
    return position.isObject() && readCoordinate(position, "x", x) && readCoordinate(position, "y", y);
}

bool near(float a, double b) {
    return std::fabs(double(a) - b) <= kPositionTolerance;
}

// The number of distinct values (more than the tolerance apart).
int distinctCount(std::vector<float> values) {
    // Sorting brings close values side by side. It needs comparable values, which holds because
    // readCoordinate lets no NaN through.
    std::sort(values.begin(), values.end());
    int count = 0;
    float last = 0.0f;
    for (float v : values) {
        // `last` is the first value of its group, not the previous value, so a run of tiny steps
        // still opens a new group once it has left the tolerance. The count test lets a first
        // value of 0 count although `last` starts at 0. For 0, 0, 960, 1920 the result is 3.
        if (count == 0 || !near(v, last)) {
            ++count;
            last = v;
        }
    }
    return count;
}

// The grid the points were laid out on: the columns are counted along the top edge (original y
// at 0), the rows along the left edge (original x at 0), and the grid is taken when every one of
// its intersections has a point; other points may lie between them. Otherwise 2 x 2.
std::pair<int, int> inferGrid(const std::vector<MeshPoint>& points, int width, int height) {
    std::vector<float> topXs, leftYs;
    for (const MeshPoint& p : points) {
        if (near(p.originalY, 0.0))
            topXs.push_back(p.originalX);
        if (near(p.originalX, 0.0))
            leftYs.push_back(p.originalY);
    }
    const int cols = distinctCount(std::move(topXs));
    const int rows = distinctCount(std::move(leftYs));
    // At least two lines each way also keep the divisors below from being zero.
    if (cols < 2 || rows < 2 || cols > kMaxGridDimension || rows > kMaxGridDimension)
        return {2, 2};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // With width 1920 and 5 columns, column 1 is expected at 1920 · 1 / 4 = 480.
            const double x = double(width) * c / (cols - 1);
            const double y = double(height) * r / (rows - 1);
            const bool found = std::any_of(points.begin(), points.end(), [&](const MeshPoint& p) {
                return near(p.originalX, x) && near(p.originalY, y);
            });
            if (!found)
                return {2, 2};
        }
    }
    return {rows, cols};
}

}  // namespace

std::unique_ptr<RadialBasisFunction> createRadialBasisFunctionFromJsonMesh(std::string_view text) {
    Json::Value root;
    // The object test must come before the lookup by name, which is an error on an array or a
    // scalar.
    if (!Common::JsonCompat::parse(text, root) || !root.isObject())
        return nullptr;
    const Json::Value& mesh = root["whiteWarp"];
    if (!mesh.isObject() || !mesh["algorithm"].isString() || mesh["algorithm"].asString() != "tps")
        return nullptr;
    int width = 0;
    int height = 0;
    if (!readSize(mesh, "width", width) || !readSize(mesh, "height", height))
        return nullptr;
    const Json::Value& list = mesh["points"];
    const Json::Value& count = mesh["numPoints"];
    // "numPoints" may be left out; when given it must count the points.
    const bool countMatches =
        count.isNull() || (count.isIntegral() && count.asLargestInt() == static_cast<Json::LargestInt>(list.size()));
    if (!list.isArray() || !countMatches || list.size() > static_cast<Json::ArrayIndex>(kMaxSolverPoints))
        return nullptr;

    std::vector<MeshPoint> points;
    points.reserve(list.size());
    for (const Json::Value& entry : list) {
        MeshPoint p;
        // "input" fills the original position and "output" the current one; swapping them would
        // invert the warp.
        if (!entry.isObject() || !readPosition(entry, "input", p.originalX, p.originalY) ||
            !readPosition(entry, "output", p.x, p.y))
            return nullptr;
        points.push_back(p);
    }

    const auto [rows, cols] = inferGrid(points, width, height);
    auto function = std::make_unique<RadialBasisFunction>(width, height, rows, cols, false);
    for (const MeshPoint& p : points)
        if (!function->addPoint(p.x, p.y, p.originalX, p.originalY, false))
            return nullptr;
    return function;
}

}  // namespace Halvane::Transforms
