#pragma once

#include "PlyraControl/Export.h"
#include <cstdint>
#include <string>

/// How the blends of a configuration are made. The values are fixed: other libraries and the
/// document compare them.
enum BlendMode : std::int32_t {
    BlendModeNone = 0,            ///< no blend is calculated
    BlendModeSpherical = 1,       ///< fields of view: from each channel's spherical extents
    BlendModePlanar = 2,          ///< simple wallpaper
    BlendModeAdvancedPlanar = 3,  ///< advanced wallpaper: each channel's own cell
    BlendModeManual = 4,          ///< only the user's edge blends
    BlendModeBasicCentric = 5,    ///< projector centric: poses and the screen geometry
    BlendModeCustomPlanar = 6,    ///< custom planar UV layouts
};

/// The display name of a mode: "No Blend", "Fields of View", "Wallpaper (Simple)",
/// "Wallpaper (Advanced)", "Manual", and "Not Set" for every other value.
PLYRACONTROL_EXPORT std::wstring blendModeEnumToStdWString(BlendMode mode);
