#pragma once

#include "DeviceManager/Tessaly/camera/TessalyCamera.h"
#include "DeviceManager/Tessaly/canvas/TessalyCanvas.h"
#include "DeviceManager/Tessaly/device/OutputNames.h"
#include "DeviceManager/Tessaly/patterns/TestPatternCompositor.h"
#include "Devices/Device2Bridge.h"
#include "Communicator/TessalyCommunicator.h"
#include <functional>
#include <memory>
#include <string>

class DeviceType;

namespace Halvane {

/// One output of a media server as a projector of the device framework. Its warp, blend, test
/// patterns and status go through its interfaces; its own command handlers name the output,
/// pose its camera, fill, upload and capture. It keeps no connection state: the connection made
/// by its construction stays open in the automation library.
/// Thread rule: the framework runs interface calls and handlers on any thread; each media-server
/// call takes the automation lock, the pattern interfaces their own mutexes first.
class TessalyDevice : public Device2Bridge {
public:
    /// An empty name names the device "TESSALY". A communicator of another kind addresses
    /// 0.0.0.0, domain 0, output (0, 0). Throws getOutputDimensions' errors when the output
    /// cannot be reached.
    TessalyDevice(std::wstring name, Communicator* communicator);
    ~TessalyDevice() override;

    /// The plug-in's one device type ("Vexa").
    static const DeviceType& getDeviceType();

    const DeviceType& getType() const override;
    std::wstring getModel() const override;
    std::wstring getDescription() const override;
    std::wstring getMac() const override;
    /// True: the media server is not asked.
    bool isAlive(int attempts) override;
    bool canDeviceDoTiling() const override;

    const TessalyConnectionInfo& connectionInfo() const { return m_connection; }
    const OutputDimensions& outputDimensions() const { return m_output; }
    const TessalyCamera& camera() const { return *m_camera; }

protected:
    void installCmdHandlers() override;
    /// "<id>…</id>" on its own line, then the communicator's element.
    void toXmlInternal(std::wostream& out, int indent) const override;

private:
    void installDirectHandlers();
    void installFillHandlers();
    void installCameraHandlers();

    std::wstring m_model;
    std::wstring m_mac;
    TessalyConnectionInfo m_connection;
    OutputDimensions m_output;
    std::unique_ptr<TessalyCamera> m_camera;  // the output's site and its camera's device
    std::unique_ptr<TessalyCanvas> m_canvas;
    TestPatternCompositor m_compositor{nullptr, nullptr, nullptr};
};

/// The text SetExternalName gives the output: what follows the first "] " of `text` (the tag
/// prefix of GetExternalName), or the whole text when there is none or it ends the text.
std::string externalNameWithoutTag(const std::string& text);

/// How the upload and frame-rate handlers run their work: the success callback after it; a
/// HalvaneException it raises becomes "A Device1 layer exception caught: [<message>]", given to
/// the error callback, or thrown without one. Answers the command.
std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> runWrappedHandler(
    const std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd>& cmd,
    const Halvane::DeviceFramework2::Device::CmdResultCallbacks& callbacks, const std::function<void()>& work);

}  // namespace Halvane
