/*
 * Supplies the lens and lamp interfaces' common members through the macro.
 */
#include "Devices/LampLensInterfaces.h"

#include "Devices/InterfaceDefinition.h"

DEFINE_DEVICE_INTERFACE(LensInterface)
DEFINE_DEVICE_INTERFACE(LampInterface)
DEFINE_DEVICE_INTERFACE(LampLOCInterface)
