#pragma once

#include "PlyraControl/Export.h"
#include <cstdint>
#include <string>

/// How blends are made. The values are stored in documents by name and compared across
/// libraries; they never change.
enum BlendMode : std::int32_t {
    BlendModeNone = 0,              ///< "none": no blend is calculated
    BlendModeSpherical = 1,         ///< "spherical": from each channel's field of view
    BlendModePlanar = 2,            ///< "planar": from the overlaps and the canvas positions
    BlendModeAdvancedPlanar = 3,    ///< "advancedplanar": from each channel's own extent
    BlendModeManual = 4,            ///< "manualblend": only the user's edge blends
    BlendModeBasicCentric = 5,  ///< "basiccentricblend": from the projectors' poses and the screen
    BlendModeCustomPlanar = 6,      ///< "customplanarblend": from a custom planar layout
};

template <class E>
class MarshalEnumToStringMap;
template <class E>
class MarshalEnumFromStringMapInsensitive;

/// Blend mode to its name in documents.
template <>
class PLYRACONTROL_EXPORT MarshalEnumToStringMap<BlendMode> {
public:
    /// Writes the name and answers true for one of the seven modes; false otherwise.
    static bool lookup(BlendMode mode, std::string& name);
};

/// Name to blend mode, ignoring ASCII letter case.
template <>
class PLYRACONTROL_EXPORT MarshalEnumFromStringMapInsensitive<BlendMode> {
public:
    /// Writes the mode and answers true when the name is one of the seven; `mode` is left
    /// alone otherwise.
    static bool lookup(const std::string& name, BlendMode& mode);
};
