#include "Transforms/JsonMesh.h"

#include "Common/JsonCompat.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Halvane::Transforms {

namespace {

struct MeshPoint {
    float x = 0.0f;
    float y = 0.0f;
    float originalX = 0.0f;
    float originalY = 0.0f;
};

bool readSize(const Json::Value& mesh, const char* name, int& out) {
    const Json::Value& value = mesh[name];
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
    if (!std::isfinite(number) || std::fabs(number) > double(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(number);
    return true;
}

bool readPosition(const Json::Value& point, const char* name, float& x, float& y) {
    const Json::Value& position = point[name];
    return position.isObject() && readCoordinate(position, "x", x) && readCoordinate(position, "y", y);
}

// The distinct values in ascending order when they are exactly the lines k * size / (lines - 1).
bool formsLines(std::vector<float> values, int size, int& lines) {
    std::sort(values.begin(), values.end());
    std::vector<float> distinct;
    for (float v : values)
        if (distinct.empty() || std::fabs(double(v) - double(distinct.back())) > kPositionTolerance)
            distinct.push_back(v);
    const int count = static_cast<int>(distinct.size());
    if (count < 2 || count > kMaxGridDimension)
        return false;
    for (int k = 0; k < count; ++k)
        if (std::fabs(double(distinct[k]) - double(size) * k / (count - 1)) > kPositionTolerance)
            return false;
    lines = count;
    return true;
}

std::pair<int, int> inferGrid(const std::vector<MeshPoint>& points, int width, int height) {
    std::vector<float> xs, ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const MeshPoint& p : points) {
        xs.push_back(p.originalX);
        ys.push_back(p.originalY);
    }
    int rows = 0;
    int cols = 0;
    if (formsLines(std::move(xs), width, cols) && formsLines(std::move(ys), height, rows) &&
        static_cast<long long>(rows) * cols == static_cast<long long>(points.size()))
        return {rows, cols};
    return {2, 2};
}

}  // namespace

std::unique_ptr<RadialBasisFunction> createRadialBasisFunctionFromJsonMesh(std::string_view text) {
    Json::Value root;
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
    if (!list.isArray() || !count.isIntegral() || count.asLargestInt() != static_cast<Json::LargestInt>(list.size()) ||
        list.size() > static_cast<Json::ArrayIndex>(kMaxSolverPoints))
        return nullptr;

    std::vector<MeshPoint> points;
    points.reserve(list.size());
    for (const Json::Value& entry : list) {
        MeshPoint p;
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
