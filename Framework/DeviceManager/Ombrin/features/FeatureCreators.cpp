#include "DeviceManager/Ombrin/features/FeatureCreators.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/features/OmbrinCheckPattern.h"
#include "DeviceManager/Ombrin/features/OmbrinColor.h"
#include "DeviceManager/Ombrin/features/OmbrinControl.h"
#include "DeviceManager/Ombrin/features/OmbrinDynamicStatus.h"
#include "DeviceManager/Ombrin/features/OmbrinFirmware.h"
#include "DeviceManager/Ombrin/features/OmbrinInterrogator.h"
#include "DeviceManager/Ombrin/features/OmbrinLamp.h"
#include "DeviceManager/Ombrin/features/OmbrinLampLOC.h"
#include "DeviceManager/Ombrin/features/OmbrinLanguage.h"
#include "DeviceManager/Ombrin/features/OmbrinLens.h"
#include "DeviceManager/Ombrin/features/OmbrinMenu.h"
#include "DeviceManager/Ombrin/features/OmbrinNetwork.h"
#include "DeviceManager/Ombrin/features/OmbrinOSD.h"
#include "DeviceManager/Ombrin/features/OmbrinRelativeLens.h"
#include "DeviceManager/Ombrin/features/OmbrinStatus.h"

namespace Ombrin {

namespace {
template <typename Feature>
InterfaceCreator madeFromDeviceAndInterpreter() {
    return
        [](Halvane::DeviceFramework2::OmbrinDevice& device, const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
           const std::shared_ptr<OmbrinSpriteProcessor>&) -> BaseInterface* {
            return new Feature(&device, interpreter);
        };
}
}  // namespace

void addFeatureCreators(CreationTable& table) {
    table[InterfaceRow::Color] = madeFromDeviceAndInterpreter<OmbrinColor>();
    table[InterfaceRow::Control] = madeFromDeviceAndInterpreter<OmbrinControl>();
    table[InterfaceRow::OSD] = madeFromDeviceAndInterpreter<OmbrinOSD>();
    table[InterfaceRow::DynamicStatus] = madeFromDeviceAndInterpreter<OmbrinDynamicStatus>();
    table[InterfaceRow::Status] = madeFromDeviceAndInterpreter<OmbrinStatus>();
    table[InterfaceRow::Language] = madeFromDeviceAndInterpreter<OmbrinLanguage>();
    table[InterfaceRow::Lens] = madeFromDeviceAndInterpreter<OmbrinLens>();
    table[InterfaceRow::RelativeLens] = madeFromDeviceAndInterpreter<OmbrinRelativeLens>();
    table[InterfaceRow::LampLOC] = madeFromDeviceAndInterpreter<OmbrinLampLOC>();
    table[InterfaceRow::Firmware] = madeFromDeviceAndInterpreter<OmbrinFirmware>();
    table[InterfaceRow::Interrogator] = madeFromDeviceAndInterpreter<OmbrinInterrogator>();
    table[InterfaceRow::Menu] = madeFromDeviceAndInterpreter<OmbrinMenu>();
    table[InterfaceRow::Network] = madeFromDeviceAndInterpreter<OmbrinNetwork>();
    table[InterfaceRow::Lamp] = madeFromDeviceAndInterpreter<OmbrinLamp>();
    table[InterfaceRow::CheckPattern] = madeFromDeviceAndInterpreter<OmbrinCheckPattern>();
}

}  // namespace Ombrin
