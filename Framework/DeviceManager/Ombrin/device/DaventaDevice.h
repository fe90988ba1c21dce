#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Device/Cmd.h"
#include "Device/Commands/Geometry.h"
#include "Device/Commands/Drawing.h"
#include "Device/Values.h"
#include <json/json.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Halvane::DeviceFramework2 {

/// An OEM-built projector of the family (device type "Velkor"). It speaks the family's
/// protocol through OmbrinDevice but carries its own interfaces: the variants of control,
/// blending, test patterns and uploaded images, and warp and blending only when its firmware
/// passes the geometry gate (the projector names its subfamily, the developer setting
/// `daventaIgnoreFirmwareVersion` is on, or the product tables list its model at a firmware no
/// newer than its own). Warps go as the OEM codec's PFM files within its subfamily's limits,
/// white blends as PNG files; both are only shown on the projector and stored on request
/// (RunSaveLastSetWarp, RunSaveLastSetWhiteLevelBlend), while their progress is polled.
///
/// Its built-in camera (camera/) captures JPEG frames and matches the colours of several
/// projectors through its own JSON requests; the camera is set up on the first command that
/// needs it.
///
/// Thread rule: as the family device's; the predicates and handlers are set during
/// construction only, and commands run on their callers' threads. The camera's state keeps its
/// own rule (camera/DaventaCameraState.h).
class DaventaDevice : public OmbrinDevice {
public:
    /// A JSON-RPC call that answers the whole reply: {"jsonrpc", "id", "result"}.
    using CallFunction =
        std::function<Json::Value(const std::string& method, const Json::Value& params, unsigned timeoutMs)>;
    /// The body of a command handler: the command and its class's readable name.
    using GuardedBody = std::function<void(const std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd>& cmd,
                                           const std::string& typeName)>;

    /// `communicator` becomes the device's; builders give an empty id and no interpreter.
    /// Raises what the family's connection test and module check raise, and
    /// UnknownProjectorModelException when the gate passes but neither the projector's
    /// subfamily nor its model names known limits.
    DaventaDevice(const std::wstring& name, Communicator* communicator, const std::wstring& id,
                  std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                  Ombrin::PollingTiming timing = Ombrin::PollingTiming::system());
    ~DaventaDevice() override;

    const DeviceType& getType() const override;
    bool canDeviceDoTiling() const override;
    /// The PNG of one image of the colour blend: the first of one or two, the fifth of nine,
    /// else the second. A blend without that image raises CommandParameterValidationException
    /// "Colour blend holds no image".
    Halvane::DeviceFramework2::Device::Geometry::BlendEncodeResult execEncodeWhiteBlend(
        const Halvane::DeviceFramework2::Device::Geometry::ColorBlendParams& params) override;

    /// Sends `method` with `params`, waiting `timeoutMs`; the interpreter's failures (a
    /// time-out, a lost connection, an error reply) pass through.
    Json::Value callCommunicator(const std::string& method, const Json::Value& params, unsigned timeoutMs);
    /// callCommunicator bound to this device, which must outlive it.
    CallFunction callCommunicatorFn();

    /// Whether a projector takes geometry: it names its subfamily, the developer setting
    /// `daventaIgnoreFirmwareVersion` is on, or the product tables list the model with a minimum
    /// that the firmware text reaches. A firmware text that is no version fails.
    static bool passesGeometryGate(const std::string& firmware, const std::string& model, const std::string& subfamily);

    /// The built-in camera's default time-out in milliseconds: the developer setting
    /// `oculon_defaultTimeoutMs` (10000), read at each call.
    static int cameraDefaultTimeoutMs();
    /// A camera resolution as the camera names it: "<width>x<height>".
    static std::string cameraResolutionText(const Resolution& resolution);

    /// The warp save and its progress on the warp implementation, timed as the command's step;
    /// NullPtrException "Geometry save info is nullptr" on a device without geometry.
    void getWarpSaveProgress(const std::string& typeName, std::int32_t& progress);
    void runSaveLastSetWarp(
        const std::string& typeName,
        const Halvane::DeviceFramework2::Device::Geometry::SaveLastSetGeometryParameters& parameters);

protected:
    ColorBlendSupportLevel getColorBlendSupportLevel() const override;
    void addQuillonD1Interfaces() override;
    /// The built-in camera's thirteen commands (camera/DaventaCameraCommandHandlers.cpp): capture,
    /// the images made from it, exposure and auto colour matching.
    void installCameraCmdHandlers();
    /// Sets the camera up from the `oculon_` settings: checks that it is there and idle, sets the
    /// protocol's default time-out and the 3A lock, reads its version (and, when the camera's
    /// logger logs at INFO, the address and serial number) and its shutter time. Runs through
    /// the once-flag only (ensureCameraInitialized).
    void lazyCameraInitialize();
    /// Runs lazyCameraInitialize unless it has succeeded once; commands arriving while it runs wait
    /// for it, and after a failure the next one runs it again.
    void ensureCameraInitialized();
    /// Files `body` as the handler of the command class C. A failure of the command framework
    /// goes to the failure callback when there is one, else it leaves; a failure of the maker's
    /// family leaves as WrappedD1Exception with its message, no callback called; after success
    /// the success callback hears of the command (commands/DaventaCommandSupport.h).
    template <class C>
    void registerGuardedCmdHandler(GuardedBody body);

    /// Answers GetWithParameterCanSaveInPowerState; set with the handlers.
    std::function<bool(Halvane::DeviceFramework2::Device::EPowerState)> canSaveInPowerStatePredicate;

private:
    struct CameraState;

    void installCmdHandlers() override;
    void uploadImage(const std::string& typeName,
                     const Halvane::DeviceFramework2::Device::Drawing::UploadImageParameters& parameters);
    void fillCameraImplementations();

    std::unique_ptr<CameraState> m_camera;  // owned for the device's life
};

}  // namespace Halvane::DeviceFramework2
