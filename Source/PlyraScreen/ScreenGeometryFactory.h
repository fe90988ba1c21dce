#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/IScreenGeometry.h"
#include <memory>
#include <string>

namespace PlyraScreen {

/// Creates a screen from the type string of its stored element ("ClassType").
class PLYRASCREEN_EXPORT ScreenGeometryFactory {
public:
    /// A new, empty screen of the named class (not valid until its element is read with
    /// deserialize); HalvaneExceptionRuntime "Screen type [ <type> ] not implemented" for any
    /// other type. STL screens are made too: a document that holds one reads it (or fails with
    /// its reader's error) instead of leaving it out, which the next save would make final.
    static std::shared_ptr<IScreenGeometry> createScreenGeometry(const std::string& type);

private:
    ScreenGeometryFactory() = default;
};

}  // namespace PlyraScreen
