#include "DeviceManager/Ombrin/device/QXRProjector.h"

#include "DeviceManager/Ombrin/GetBlackLevelBlendType.h"
#include "DeviceManager/Ombrin/PngBlendEncoders.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/device/QXRProjectorType.h"
#include "DeviceManager/Ombrin/geometry/DaventaBlending.h"
#include "DeviceManager/Ombrin/geometry/GeometryCommands.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlackLevelBlending.h"
#include "DeviceManager/Ombrin/geometry/OmbrinBlending.h"
#include "DeviceManager/Ombrin/geometry/QXRBlackLevelBlending.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "Common/FileNames.h"
#include "Common/Utf.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Exceptions.h"
#include "Devices/DeviceDiagnostics.h"
#include "Devices/GeometryInterfaces.h"
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace Halvane::DeviceFramework2 {

namespace {

namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = D2::Geometry;

[[noreturn]] void artifactNotWritten(const std::string& name) {
    throw std::runtime_error("Unable to write the hardware artifact " + name);
}

void writeArtifact(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    if (Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(Common::utf8ToWide(name), bytes).empty())
        artifactNotWritten(name);
}

}  // namespace

QXRProjector::QXRProjector(const std::wstring& name, Communicator* communicator, const std::wstring& id,
                           std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : DaventaDevice(name, communicator, id, std::move(interpreter)) {
    // The OEM device's handlers are installed; what follows changes them for the web service.
    if (dynamic_cast<DaventaBlending*>(getInterface(BlendingInterface::interfaceTypeName))) {
        addInterface(new QXRBlackLevelBlending(this, getInterpreter()));  // the interface table owns it
        connectHandlersToBlackLevelInterface();
    }
    installLensFocusCmdHandlers();
    installTimingProfileEmulatorCmdHandler();
    installExternalNameCmdHandlers();
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock());
        unregisterCmdHandler(Ombrin::Commands::cmdClassKey<D2::Drawing::GetColorFrameRate>());
    }
}

QXRProjector::~QXRProjector() {
    // The handlers call this part's encoders: none may run once it goes.
    finishAsyncCommands();
}

const DeviceType& QXRProjector::getType() const {
    return getQXRProjectorType();
}

ColorBlendSupportLevel QXRProjector::getColorBlendSupportLevel() const {
    return OmbrinSettings::qxrSavesHardwareArtifacts.value() ? ColorBlends : ColorBlendsWithCanvasUniformity;
}

G::BlendEncodeResult QXRProjector::execEncodeWhiteBlend(const G::ColorBlendParams& params) {
    saveHardwareArtifacts(params, *this);
    const std::size_t count = params.images.size();
    const std::size_t chosen = count <= 2 ? 0 : (count == 9 ? 4 : 1);
    if (chosen >= count || !params.images[chosen])
        throw D2::Exceptions::CommandParameterValidationException(std::string(), "Colour blend holds no image");
    G::BlendParams single;
    single.image = params.images[chosen];
    single.name = params.name;
    single.xml = params.xml;
    return Halvane::PNGBlendEncodeForQXR(single);
}

G::BlendEncodeResult QXRProjector::execEncodeBlackBlend(const G::ColorBlendParams& params) {
    saveHardwareArtifacts(params, *this);
    return Halvane::PNGBlackLevelBlendEncode(params);
}

std::string getSanitizedUid(::Device& device) {
    return Common::sanitizeFileName(Ombrin::Geometry::resultOf(&device, D2::GetUid()), "-");
}

void saveHardwareArtifacts(const G::ColorBlendParams& params, ::Device& device) {
    if (!OmbrinSettings::qxrSavesHardwareArtifacts.value())
        return;
    const std::string uid = getSanitizedUid(device);
    for (std::size_t i = 0; i < params.images.size(); ++i) {
        const std::string name = uid + "_unencoded_" + std::to_string(i) + ".PNG";
        const std::wstring path =
            Halvane::DeviceDiagnostics::createTimestampedDiagnosticsDataFilename(Common::utf8ToWide(name));
        if (path.empty() || !params.images[i] || !writePngFile(Common::wideToUtf8(path), *params.images[i]))
            artifactNotWritten(name);
    }
    const bool canvasUniformity = params.images.size() == 9;
    const G::BlendEncodeResult white = Halvane::Vento4CodecBlendEncode(params);
    writeArtifact(uid + "_" + Halvane::blendTypeName(canvasUniformity ? 1 : 0) +
                      (canvasUniformity ? std::string(".K7VC") : OmbrinBlending::fileExtension()),
                  white.bytes);
    const G::BlendEncodeResult fixedOffset = Halvane::Vento4CodecBlackLevelBlendFixedPointEncode(params);
    writeArtifact(uid + "_" + Halvane::blendTypeName(2) + OmbrinBlackLevelBlending::fileExtension(), fixedOffset.bytes);
    const G::BlendEncodeResult halfFloat = Halvane::Vento4CodecBlackLevelBlendHalfFloat0To1Encode(params);
    writeArtifact(uid + "_" + Halvane::blendTypeName(3) + OmbrinBlackLevelBlending::fileExtension(), halfFloat.bytes);
}

}  // namespace Halvane::DeviceFramework2
