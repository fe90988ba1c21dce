#pragma once

namespace Halvane::Transforms::detail {

/// What a mesh's curves need of their mesh: its size and whether its outer ring stays on
/// the image edge. Guarded by the mesh's lock for writes from the mesh.
struct MeshFrame {
    int width = 0;
    int height = 0;
    bool bordered = false;
};

}  // namespace Halvane::Transforms::detail
