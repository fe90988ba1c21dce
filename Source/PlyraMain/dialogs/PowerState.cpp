#include "PlyraMain/dialogs/PowerState.h"

#include <QCoreApplication>

QString PowerState::toString() const {
    switch (m_code) {
    case kOff: return QCoreApplication::translate("PowerState", "Off");
    case kOn: return QCoreApplication::translate("PowerState", "On");
    case kCoolingDown: return QCoreApplication::translate("PowerState", "Cooling Down");
    case kWarmingUp: return QCoreApplication::translate("PowerState", "Warming Up");
    default: return QCoreApplication::translate("PowerState", "Unknown");
    }
}

int PowerState::normalised(int deviceCode) {
    switch (deviceCode) {
    case kOff:
    case kOn:
    case kCoolingDown:
    case kWarmingUp: return deviceCode;
    default: return kUnknown;
    }
}
