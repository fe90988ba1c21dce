#pragma once

#include "PlyraScreen/Export.h"
#include "Common/HalvaneException.h"
#include <cstdint>

namespace PlyraScreen {

/// An OBJ text that cannot be loaded. Codes: 1 a normals problem, 2 a vertices problem,
/// 3 a file that cannot be opened, 4 not enough memory to load the mesh.
class PLYRASCREEN_EXPORT ObjLoadException : public HalvaneException {
public:
    ObjLoadException(std::int32_t errorCode, std::wstring message);
    ObjLoadException(const ObjLoadException&) = default;
    ObjLoadException& operator=(const ObjLoadException&) = default;
    ~ObjLoadException() override;

    std::int32_t getErrorCode() const { return errorCode; }

    std::int32_t errorCode;
};

}  // namespace PlyraScreen
