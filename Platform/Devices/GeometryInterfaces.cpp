/*
 * Expands one macro per geometry interface into its type name, constructor, destructor and
 * getInterfaceType.
 */
#include "Devices/GeometryInterfaces.h"

#include "Devices/InterfaceDefinition.h"

DEFINE_DEVICE_INTERFACE(WarpInterface)
DEFINE_DEVICE_INTERFACE(BlendingInterface)
DEFINE_DEVICE_INTERFACE(BlackLevelInterface)
DEFINE_DEVICE_INTERFACE(MaskingInterface)
DEFINE_DEVICE_INTERFACE(TilingInterface)
