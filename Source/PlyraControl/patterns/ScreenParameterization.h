#pragma once

#include "PlyraControl/Export.h"

namespace PlyraScreen {
class IScreenGeometry;
}

namespace PlyraControl {

/// Whether screen coordinates are defined on the screen; false without a screen. For callers
/// that hold a screen only through the control library.
PLYRACONTROL_EXPORT bool screenHasParameterization(const PlyraScreen::IScreenGeometry* screen);

}  // namespace PlyraControl
