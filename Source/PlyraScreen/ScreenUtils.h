#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/IScreenGeometry.h"

namespace PlyraScreen {

namespace ScreenUtils {

/// The surface length of one unit of u over that of one unit of v, sampled on a 5 x 5 grid
/// of the screen section; 1.0 (and a warning) when fewer than 5 samples map.
PLYRASCREEN_EXPORT double estimateAspectRatioUV(const IScreenGeometry& screen);

}  // namespace ScreenUtils

}  // namespace PlyraScreen
