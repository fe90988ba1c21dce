/*
 * Sets up an OEM projector of the family and supplies the parts in which it differs from
 * OmbrinDevice. The constructor adds the fixed interfaces, checks the required modules and then
 * initializes; addQuillonD1Interfaces adds the ones that depend on the projector's modules, with
 * warp and blending also subject to the geometry gate. The interfaces share the device's
 * interpreter, and the device's interface table owns them. The remaining code reduces a colour
 * blend to a single PNG image and offers raw JSON-RPC calls with a time-out.
 */
#include "DeviceManager/Ombrin/device/DaventaDevice.h"

#include "DeviceManager/Ombrin/PngBlendEncoders.h"
#include "DeviceManager/Ombrin/camera/DaventaCameraState.h"
#include "DeviceManager/Ombrin/device/DaventaProductTables.h"
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/features/DaventasControl.h"
#include "DeviceManager/Ombrin/geometry/DaventaBlending.h"
#include "DeviceManager/Ombrin/geometry/DaventaCodec.h"
#include "DeviceManager/Ombrin/geometry/DaventaWarpImpl.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarp.h"
#include "DeviceManager/Ombrin/patterns/DaventaTestPattern.h"
#include "DeviceManager/Ombrin/patterns/DaventaUploadTestPattern.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "Common/Utf.h"
#include "Common/Version.h"
#include "Device/Exceptions.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace Halvane::DeviceFramework2 {

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Velkor.DaventaDevice");

namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = D2::Geometry;
using Ombrin::InterfaceRow;

// Takes `made` into the device's interface table and answers it.
template <class Interface>
Interface* addOwned(OmbrinDevice& device, std::unique_ptr<Interface> made) {
    // Read before release empties the unique_ptr. The answered pointer does not own the interface,
    // so callers must not delete it.
    Interface* raw = made.get();
    device.addInterface(made.release());
    return raw;
}

}  // namespace

// The body uses the inherited `interpreter`, not the parameter `jsonInterpreter`, which has been
// moved from by then.
DaventaDevice::DaventaDevice(const std::wstring& name, Communicator* communicator, const std::wstring& id,
                             std::shared_ptr<Jaydev::JsonInterpreter> jsonInterpreter, Ombrin::PollingTiming timing)
    : OmbrinDevice(name, communicator, id, std::move(jsonInterpreter), true, std::move(timing)),
      m_camera(std::make_unique<CameraState>()) {
    addInterfaceFromRow(InterfaceRow::Color);
    addOwned(*this, std::make_unique<DaventasControl>(this, interpreter));
    for (const InterfaceRow row :
         {InterfaceRow::Menu, InterfaceRow::OSD, InterfaceRow::Firmware, InterfaceRow::LampLOC,
          InterfaceRow::DynamicStatus, InterfaceRow::Status, InterfaceRow::Interrogator, InterfaceRow::Language,
          InterfaceRow::Network, InterfaceRow::Lamp, InterfaceRow::Lens, InterfaceRow::RelativeLens})
        addInterfaceFromRow(row);
    // If this raises, construction ends and this class's destructor does not run; the base part
    // and m_camera are still destroyed.
    determineIfRequiredQuillonModulesAreSupported();
    imposeSyncDelay = false;
    // Called from this body and not from the base constructor, because virtual calls reach this
    // class's overrides only once the base part is complete.
    initialize();
}

DaventaDevice::~DaventaDevice() {
    // The handlers read this part's members: none may run once it goes.
    finishAsyncCommands();
}

const DeviceType& DaventaDevice::getType() const {
    return getDaventasDeviceType();
}

bool DaventaDevice::canDeviceDoTiling() const {
    return false;
}

// Reports no colour blends, although execEncodeWhiteBlend accepts colour blend parameters: it uses
// just one of their images.
ColorBlendSupportLevel DaventaDevice::getColorBlendSupportLevel() const {
    return NoColorBlends;
}

// The tests run from the strongest evidence down, and the first that succeeds decides. With a
// named subfamily or the developer setting on, the firmware text is not even parsed, so an
// unreadable version blocks geometry only for models judged by the table.
bool DaventaDevice::passesGeometryGate(const std::string& firmware, const std::string& model,
                                       const std::string& subfamily) {
    if (!subfamily.empty())
        return true;
    if (OmbrinSettings::daventaIgnoreFirmwareVersion.value())
        return true;
    // `row` points into these tables up to the last log line, so the lookup and the comparison use
    // the same set.
    const auto tables = DaventaProductTables::current();
    const auto row = tables->firmwareMinimum.find(model);
    if (row == tables->firmwareMinimum.end()) {
        LOG4CXX_INFO(logger, "No geometry for model \"" << model << "\": its lowest firmware is not known");
        return false;
    }
    try {
        // A text without digits, the empty text included, is thrown as invalid_argument. That is a
        // logic_error, so it ends in the same handler as other logic errors from reading the
        // versions. The lambda takes unsigned char because isdigit is undefined for negative
        // values.
        if (std::none_of(firmware.begin(), firmware.end(), [](unsigned char c) { return std::isdigit(c); }))
            throw std::invalid_argument(firmware);
        // Equal versions pass: with a minimum of 2.1, firmware 2.1 and 2.2 are accepted and 2.0 is
        // not.
        if (!(Halvane::Version(firmware) < Halvane::Version(row->second)))
            return true;
    } catch (const std::logic_error&) {
        LOG4CXX_WARN(logger,
                     "No geometry for model \"" << model << "\": firmware \"" << firmware << "\" is no version");
        return false;
    }
    LOG4CXX_INFO(logger, "No geometry for model \"" << model << "\": firmware " << firmware << " is older than "
                                                    << row->second);
    return false;
}

void DaventaDevice::addQuillonD1Interfaces() {
    const std::string firmware = modules.getVersionString(SupportedModules::globalFirmwareModuleName());
    const std::string model = Common::wideToUtf8(getModel());
    // Asked of the projector on each call, even when the geometry module turns out to be
    // unsupported.
    const std::string subfamily = DaventaCodecLib::askSubfamily(*interpreter);

    // The module check comes first, so the gate and its log lines are reached only with a
    // supported geometry module. If either refuses, warpImpl and blending are not set here.
    if (modules.isSupported(SupportedModules::geometryModuleName(), kMinimumRequiredGeometryVersion) &&
        passesGeometryGate(firmware, model, subfamily)) {
        const DaventaCodecLib::Constraints constraints =
            DaventaCodecLib::determineRequiredConstraints(subfamily, model);
        auto impl = std::make_shared<DaventaWarpImpl>(interpreter, constraints, model);
        // The device and the OmbrinWarp interface share one implementation, so both work on the
        // same warp state.
        warpImpl = impl;
        addOwned(*this, std::make_unique<OmbrinWarp>(this, std::shared_ptr<OmbrinWarpImpl>(impl)));
        // A borrowed pointer; the interface table holds the object.
        blending = addOwned(*this, std::make_unique<DaventaBlending>(this, interpreter));
    }
    if (modules.isSupported(SupportedModules::spritesModuleName(), -1)) {
        // Has to exist before DaventaTestPattern is built, which receives it as an argument.
        spriteProcessor = std::make_shared<OmbrinSpriteProcessor>(interpreter);
        addInterfaceFromRow(InterfaceRow::IdentifyProjectorTestPattern);
        addInterfaceFromRow(InterfaceRow::ProjectorBusyPatternGenerator);
        addOwned(*this, std::make_unique<DaventaTestPattern>(this, interpreter, spriteProcessor));
        addInterfaceFromRow(InterfaceRow::UserTestPattern);
        addInterfaceFromRow(InterfaceRow::WarpPreview);
        SpriteProcessorConstraints constraints;
        constraints.maxBoxSizeRepeat = &DaventaTestPattern::getDaventaBoxSizeRepeat;
        // Ignores its argument: the box size limit is the same for each input.
        constraints.maxBoxSize = [](int) { return DaventaTestPattern::kMaxBoxSize; };
        constraints.scaleRatio = &DaventaTestPattern::getScaleRatio;
        // The test pattern holds the same processor, so limits set after its construction apply to
        // it as well.
        spriteProcessor->setSpriteConstraints(constraints);
    }
    if (modules.isSupported(SupportedModules::testpatternModuleName(), -1))
        addOwned(*this, std::make_unique<DaventaUploadTestPattern>(this, interpreter));
    if (modules.isSupported(SupportedModules::checksModuleName(), -1))
        addInterfaceFromRow(InterfaceRow::CheckPattern);
}

G::BlendEncodeResult DaventaDevice::execEncodeWhiteBlend(const G::ColorBlendParams& params) {
    const std::size_t count = params.images.size();
    // Traced by count: 1 or 2 images give index 0, 3 give index 1, 9 give index 4.
    const std::size_t chosen = count <= 2 ? 0 : (count == 9 ? 4 : 1);
    // An empty list chooses index 0, and 0 >= 0 stops it before images[0] is read. The second test
    // catches an entry that is present but null.
    if (chosen >= count || !params.images[chosen])
        throw D2::Exceptions::CommandParameterValidationException(std::string(), "Colour blend holds no image");
    G::BlendParams single;
    single.image = params.images[chosen];
    single.name = params.name;
    single.xml = params.xml;
    return Halvane::PNGBlendEncode(single);
}

Json::Value DaventaDevice::callCommunicator(const std::string& method, const Json::Value& params, unsigned timeoutMs) {
    const Jaydev::DeviceMessage reply = interpreter->sendMethodMsgWithTimeout(method, params, timeoutMs);
    // Rebuilds the envelope from the interpreted reply. It has no "error" member, since failures
    // leave as exceptions from the call above.
    Json::Value answer(Json::objectValue);
    answer["jsonrpc"] = "2.0";
    answer["id"] = reply.getId();
    answer["result"] = reply.getValue();
    return answer;
}

DaventaDevice::CallFunction DaventaDevice::callCommunicatorFn() {
    // Captures the bare `this` and so does not keep the device alive.
    return [this](const std::string& method, const Json::Value& params, unsigned timeoutMs) {
        return callCommunicator(method, params, timeoutMs);
    };
}

}  // namespace Halvane::DeviceFramework2
