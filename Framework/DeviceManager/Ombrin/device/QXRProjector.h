#pragma once

#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "Device/Commands/Geometry.h"
#include <memory>
#include <string>

class Communicator;
class Device;
namespace Jaydev {
class DeviceMessage;
class JsonInterpreter;
}  // namespace Jaydev

namespace Halvane::DeviceFramework2 {

/// A projector reached through the web scene service (device type "QXRProjector"): the OEM
/// device on a routed communicator, whose every JSON-RPC exchange the service relays. It
/// differs from the OEM device only in what the setting needs: white blends go as 16-bit grey
/// PNG files of sRGB values, black-level blends as RGB PNG files to "/cgi-bin/upload.cgi"
/// (QXRBlackLevelBlending, only beside the OEM blending), the colour-blend level is fixed (2,
/// or 1 while `qxrSavesHardwareArtifacts` is on), it names itself (GetExternalName, the
/// service's "get:details"), takes a timing-profile emulator (SetTimingProfileEmulator) and the
/// family's lens focus, and has no colour frame rate. With `qxrSavesHardwareArtifacts` on,
/// every blend it encodes is also written in all its encodings into the diagnostics data folder.
///
/// Thread rule: as the OEM device's; the installers run during construction only, and the
/// emulator is swapped under the family device's timing mutex.
class QXRProjector : public DaventaDevice {
public:
    /// The OEM device's arguments; an empty interpreter makes the device one on the communicator.
    /// Raises what the OEM device's construction raises (the half-built device is destroyed).
    QXRProjector(const std::wstring& name, Communicator* communicator, const std::wstring& id,
                 std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    ~QXRProjector() override;

    /// The web-service projector type (getQXRProjectorType).
    const DeviceType& getType() const override;
    /// saveHardwareArtifacts, then the 16-bit sRGB grey PNG of one image: the first of one or
    /// two, the fifth of nine, else the second. A blend without that image raises
    /// CommandParameterValidationException "Colour blend holds no image".
    Halvane::DeviceFramework2::Device::Geometry::BlendEncodeResult execEncodeWhiteBlend(
        const Halvane::DeviceFramework2::Device::Geometry::ColorBlendParams& params) override;
    /// saveHardwareArtifacts, then the RGB PNG of the black level (PNGBlackLevelBlendEncode).
    Halvane::DeviceFramework2::Device::Geometry::BlendEncodeResult execEncodeBlackBlend(
        const Halvane::DeviceFramework2::Device::Geometry::ColorBlendParams& params) override;

protected:
    /// 2 (canvas-uniformity blends), or 1 while `qxrSavesHardwareArtifacts` is on.
    ColorBlendSupportLevel getColorBlendSupportLevel() const override;
    /// GetExternalName: the "name" of the first details object that "get:details" answers ("" when
    /// it has none). A null or error reply, or a result that is no array led by an object, fails
    /// with std::runtime_error "unable to access external device".
    void installExternalNameCmdHandlers();
    /// SetTimingProfileEmulator: its callback becomes the device's emulator; a command of another
    /// class fails with IncorrectCommandTypeException and leaves the emulator as it was.
    void installTimingProfileEmulatorCmdHandler();
};

/// Whether a "get:details" reply holds the projector's details: no error, and a result that is
/// an array led by an object.
bool isDetailsReply(const Jaydev::DeviceMessage& reply);

/// The device's identifier (its GetUid) with ":", "*", "/", "?", "." and runs of backslashes
/// made "-". GetUid without a result raises CmdResultNotAvailableException.
std::string getSanitizedUid(::Device& device);

/// With `qxrSavesHardwareArtifacts` on, writes a colour blend into the diagnostics data folder
/// under time-stamped names: each channel as "<uid>_unencoded_<i>.PNG", the white-level codec
/// file "<uid>_WhiteLevelBlend.K7VB" (nine channels: "<uid>_WhiteLevelBlend_CanvasUniformity.K7VC")
/// and the two black-level codec files "<uid>_BlackLevelBlend_Vento4_FixedOffset.K7VL" and
/// "<uid>_BlackLevelBlend_Vento5_HalfFloat0To1.K7VL". An encoder's refusal, a file that cannot
/// be written (std::runtime_error "Unable to write the hardware artifact <name>") and a GetUid
/// without result pass to the caller. Off: nothing is asked or written.
void saveHardwareArtifacts(const Halvane::DeviceFramework2::Device::Geometry::ColorBlendParams& params,
                           ::Device& device);

}  // namespace Halvane::DeviceFramework2
