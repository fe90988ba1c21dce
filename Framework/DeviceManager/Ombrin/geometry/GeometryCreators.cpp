#include "DeviceManager/Ombrin/geometry/GeometryCreators.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlackLevelBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarp.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "DeviceManager/Ombrin/patterns/OmbrinUploadTestPattern.h"

namespace Ombrin {

namespace {
template <typename Interface>
InterfaceCreator madeFromDeviceAndInterpreter() {
    return
        [](Halvane::DeviceFramework2::OmbrinDevice& device, const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
           const std::shared_ptr<OmbrinSpriteProcessor>&) -> BaseInterface* {
            return new Interface(&device, interpreter);
        };
}
}  // namespace

void addGeometryCreators(CreationTable& table) {
    table.warpImpl =
        [](Halvane::DeviceFramework2::OmbrinDevice&, const std::shared_ptr<Jaydev::JsonInterpreter>& interpreter,
           const std::shared_ptr<OmbrinSpriteProcessor>&) { return std::make_shared<OmbrinWarpImpl>(interpreter); };
    table[InterfaceRow::Warp] = madeFromDeviceAndInterpreter<OmbrinWarp>();
    table[InterfaceRow::Blending] = madeFromDeviceAndInterpreter<OmbrinBlending>();
    table[InterfaceRow::BlackLevelBlending] = madeFromDeviceAndInterpreter<OmbrinBlackLevelBlending>();
    table[InterfaceRow::UploadTestPattern] = madeFromDeviceAndInterpreter<OmbrinUploadTestPattern>();
}

}  // namespace Ombrin
