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

template <class E>
class MarshalEnumToStringMap;
template <class E>
class MarshalEnumFromStringMapInsensitive;

/// Blend mode to its name in documents: "none", "spherical", "planar", "advancedplanar",
/// "manualblend", "basiccentricblend", "customplanarblend".
template <>
class PLYRACONTROL_EXPORT MarshalEnumToStringMap<BlendMode> {
public:
    /// Writes the name and answers true for one of the seven modes; false otherwise.
    static bool lookup(BlendMode mode, std::string& name);
};

/// Name in documents to blend mode, ignoring ASCII letter case.
template <>
class PLYRACONTROL_EXPORT MarshalEnumFromStringMapInsensitive<BlendMode> {
public:
    /// Writes the mode and answers true when the name is one of the seven; `mode` is left
    /// alone otherwise.
    static bool lookup(const std::string& name, BlendMode& mode);
};
