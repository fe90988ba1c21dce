/*
 * Gives the optional status and control operations neutral defaults, so an implementation
 * overrides only those its device offers.
 */
#include "Devices/ControlInterfaces.h"

#include "Devices/InterfaceDefinition.h"

DEFINE_DEVICE_INTERFACE(StatusInterface)
DEFINE_DEVICE_INTERFACE(ControlInterface)
DEFINE_DEVICE_INTERFACE(ModelInterface)
DEFINE_DEVICE_INTERFACE(IGInterface)

int StatusInterface::getErrorList(std::list<ErrorStruct>& errors) {
    // Entries the caller left in the list are dropped, so it can be reused between calls.
    errors.clear();
    return 0;
}

std::wstring StatusInterface::getErrorStatus(int& status) {
    status = 0;
    return std::wstring();
}

bool StatusInterface::supportsWebUserInterface() const {
    return false;
}

void ControlInterface::reservedControlOperation() {}
