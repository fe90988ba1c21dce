#pragma once

#include "PlyraScreen/MeshScreen.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/ObjLoadException.h"
#include "Common/Point.h"
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace MeshTest {

/// How an OBJ load ended: no code when it loaded, else the refusal's code and message.
struct ObjOutcome {
    std::optional<int> code;
    std::wstring message;
};

/// Loads `text` into `screen` and answers how it went.
inline ObjOutcome loadObj(PlyraScreen::OBJScreen& screen, const std::string& text) {
    std::istringstream stream(text);
    try {
        screen.deserialize(stream);
    } catch (const PlyraScreen::ObjLoadException& e) {
        return {e.getErrorCode(), e.getMessage()};
    }
    return {};
}

/// The corner positions of each of the screen's triangles.
inline std::vector<std::array<Point3D, 3>> cornersOf(const PlyraScreen::MeshScreen& screen) {
    std::vector<std::array<Point3D, 3>> corners;
    for (const PlyraScreen::Triangle& triangle : screen.getTriangles())
        corners.push_back({triangle.corners[0].position, triangle.corners[1].position, triangle.corners[2].position});
    return corners;
}

}  // namespace MeshTest
