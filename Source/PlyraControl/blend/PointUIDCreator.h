#pragma once

#include "PlyraControl/Export.h"
#include <string>

/// Makes the identifiers of editable points (brightness-uniformity points, warp control points,
/// canvas objects).
class PLYRACONTROL_EXPORT PointUIDCreator {
public:
    /// A new identifier "seconds:counter": the calendar time in whole seconds since 1970 and the
    /// process-wide point counter, which is incremented atomically. The counter is the one the
    /// warp mathematics' control points draw from, so identifiers never repeat in the process.
    static std::wstring CreateUID();
};
