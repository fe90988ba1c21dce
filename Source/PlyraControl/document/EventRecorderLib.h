#pragma once

#include "PlyraControl/Export.h"

namespace PlyraControl {

/// Keeps the launcher's event recorder for the library (borrowed; the launcher keeps it alive).
/// Called once, before the Qt application is made.
PLYRACONTROL_EXPORT void initEventRecorderLib(void* recorder);
/// The recorder kept by initEventRecorderLib; null before.
PLYRACONTROL_EXPORT void* getEventRecorderLib();

}  // namespace PlyraControl
