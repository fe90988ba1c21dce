#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include "DeviceManager/Kelvra/device/DeviceTiming.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Device/Values.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Vento4CodecLib {
class IVento4Codec;
}

namespace Halvane::KelvraDevice {

namespace Communication {
class KelvraCommunicator;
}

/// The test-pattern display settings the projector holds, as they were last sent.
struct TestPatternDisplaySettings {
    bool fullScreen = false;
    bool uncorrected = false;
    bool mode3D = false;
    std::int32_t frameRate = 0;
    bool useMaxPeakLuminance = false;
};

/// A projector of the second family. Its commands answer through the handlers that
/// `installCmdHandlers` files once the projector is connected; the device owns the
/// communicator they talk through and keeps what they share (address, native resolution, warp
/// namespace, the internal test patterns). It is made with its public constructor and connected
/// through `connectToDevice` by an owner or subclass; the plug-in registers no device type.
///
/// Thread rule: commands may run on any threads at once; their exchanges with projectors are
/// serialised by the request runner's process-wide lock, and the shared members sit under one
/// device mutex that is never held across a request. `connectToDevice` and destruction must not
/// overlap commands on the same device.
class KELVRADEVICE_EXPORT KelvraDevice : public virtual DeviceFramework2::Device::BaseDevice {
public:
    /// Which warp-encode command the projector takes, by its setting 4029 (2: JSON meshes).
    enum class WarpEncodeVariant { Binary, JsonMesh };

    KelvraDevice();
    /// With the waits of `timing` (tests shorten them).
    explicit KelvraDevice(DeviceTiming timing);
    /// Shows the projector's test patterns full screen once more (when it was ever connected),
    /// then disconnects and joins the communicator's thread.
    ~KelvraDevice() override;

    /// The warp namespace: "Quillon" until a SetWarpNamespace.
    std::string getWarpNamespace() const;
    /// The host part of the last address connected to (also when that connection failed).
    QString hostAddress() const;
    /// The native resolution: 4096 x 2160 until a connection read the projector's.
    ::Resolution nativeResolution() const;
    /// The extension of the warp files the projector takes: ".json" when the device answers
    /// JSON-mesh warp encoding, ".K7VW" otherwise (also before the first connection). Sends nothing.
    std::string getWarpFileExtension() const;
    /// The variant the latest handler installation chose.
    WarpEncodeVariant warpEncodeVariant() const;
    /// The communicator (kept by the device); null before the first connection.
    Communication::KelvraCommunicator* communicator() const { return m_communicator.get(); }

protected:
    /// Connects to the host of `address` ("<host>:<port>"; the family's port 5001 is used
    /// whatever the port), logs in with the service account, reads the native resolution,
    /// installs the handlers and shows test patterns full screen. False when the account has
    /// no password (before anything), the address has no ":", the projector cannot be reached,
    /// the resolution cannot be read or the full-screen step failed (handlers are then
    /// installed). Blocks for the exchanges.
    bool connectToDevice(const QString& address);
    /// Where codec warp encodes get their codec (each a new one, released by the encode); the
    /// projector codec's own factory unless replaced. Not while commands run.
    using CodecFactory = std::function<Vento4CodecLib::IVento4Codec*()>;
    void setCodecFactory(CodecFactory factory) { m_codecFactory = std::move(factory); }

    /// Files the handlers of the command table (an existing entry stays); asks the projector
    /// for its warp-encode variant.
    void installCmdHandlers() override;

    /// Applies the full-screen setting: on when `set`, else the stored one; stores the applied
    /// value when `save`. False (the stored value unchanged) when a DeviceException stopped it.
    bool saveSetRestoreFullScreenTestPattern(bool save, bool set);
    /// Sends the five display settings, each given or read from the projector's status cache
    /// (452, 453, 455, 456, 457), then pauses for the projector. DeviceException "Failed to read
    /// status item from device: <name>" at the first item that cannot be read (nothing is
    /// sent), "Failed to set the test pattern display settings on the device." when refused.
    TestPatternDisplaySettings applyTestPatternDisplaySettings(std::optional<bool> fullScreen,
                                                               std::optional<bool> uncorrected,
                                                               std::optional<bool> mode3D,
                                                               std::optional<std::int32_t> frameRate,
                                                               std::optional<bool> useMaxPeakLuminance);

private:
    /// The communicator for a request; NullPtrException before the first connection.
    Communication::KelvraCommunicator& client(const std::string& typeName) const;

    // The command implementations, each called with the command's type name.
    void getNativeResolution(const std::string& name, ::Resolution& value);
    void getAlive(const std::string& name, bool& value);
    void getIpAddress(const std::string& name, std::string& value);
    void getEPowerState(const std::string& name, DeviceFramework2::Device::EPowerState& value);
    void setEPowerState(const std::string& name, DeviceFramework2::Device::EPowerState value);
    void setLampPowerState(const std::string& name, DeviceFramework2::Device::EPowerState value);
    void setShutter(const std::string& name, bool value);
    void setLensFocus(const std::string& name, int value);
    void lensFileRequest(const std::string& name, const std::string& file, bool makeActive);
    void getInternalTestPatternList(const std::string& name, std::vector<std::string>& value);
    void setInternalTestPattern(const std::string& name, const std::string& value);
    void getITPList(const std::string& name, std::vector<DeviceFramework2::Device::IndexedItem>& value);
    void getActiveITPIndex(const std::string& name, int& value);
    void setActiveITPIndex(const std::string& name, int value);
    /// The request 4029 and the variant it chooses.
    void chooseWarpEncodeVariant();
    /// Files the handlers of the warp files, warp slots, white-level warp, convergence, screen
    /// mask and drawing commands (the table's geometry rows).
    void installGeometryHandlers();

    // Warp files and slots.
    void setWarpFile(const std::string& name, const std::string& file);
    void deleteWarpFile(const std::string& name, const std::string& file);
    void getWarpFileList(const std::string& name, std::vector<std::string>& value);
    void doRevertWarpFile(const std::string& name);
    void getSavedWarpSlotsInfo(const std::string& name, std::vector<DeviceFramework2::Device::IndexedItem>& value);
    void selectWhiteLevelWarp(const std::string& name, std::int32_t slot);
    void getActiveWhiteLevelWarpSlotInfo(const std::string& name, DeviceFramework2::Device::IndexedItem& value);
    void disableWhiteLevelWarp(const std::string& name);
    // Codec and JSON mesh warps.
    void encodeBinaryWarp(const std::string& name,
                          std::shared_ptr<DeviceFramework2::Device::Geometry::WarpEncodeResult>& value,
                          const DeviceFramework2::Device::Geometry::WarpEncodeParameters& parameters);
    /// Appends the codec's segments to `segments`, in their order.
    static void getWarpEncodeSegments(std::vector<DeviceFramework2::Device::Geometry::WarpEncodeSegment> codecSegments,
                                      std::vector<DeviceFramework2::Device::Geometry::WarpEncodeSegment>& segments);
    void encodeJsonMeshWarp(const std::string& name,
                            std::shared_ptr<DeviceFramework2::Device::Geometry::WarpEncodeResult>& value,
                            const DeviceFramework2::Device::Geometry::WarpEncodeParameters& parameters);
    void setWarpData(const std::string& name,
                     const std::shared_ptr<DeviceFramework2::Device::Geometry::WarpEncodeResult>& record);
    // Convergence and the screen mask.
    void encodeConvergenceWarp(const std::string& name, std::shared_ptr<std::string>& value,
                               const DeviceFramework2::Device::Geometry::ConvergenceWarpParameters& parameters);
    void setConvergenceWarpData(const std::string& name, const std::shared_ptr<std::string>& xml);
    void getScreenMask(const std::string& name, std::string& value);
    // Drawing.
    /// Empty when boxes may be drawn on `layer` (for layers 3 and 5 after the warp was turned
    /// off), else why not.
    std::string prepareForDrawingOnLayer(const std::string& name, DeviceFramework2::Device::Drawing::Layer layer);
    void drawBoxes(const std::string& name,
                   const DeviceFramework2::Device::Drawing::TestPatternDrawBoxesParameters& boxes);
    void clearBoxes(const std::string& name);
    /// Clears the boxes and shows the first internal test pattern whose name holds `pattern`
    /// (none found: nothing more), or none at all for an empty `pattern`.
    void clearBoxesAndShow(const std::string& name, const std::string& pattern);

    const DeviceTiming m_timing;
    CodecFactory m_codecFactory;
    std::unique_ptr<Communication::KelvraCommunicator> m_communicator;  // replaced by each connection
    mutable std::mutex m_mutex;  // guards the members below; never held across a request
    QString m_hostAddress;
    std::int32_t m_nativeWidth;
    std::int32_t m_nativeHeight;
    bool m_savedFullScreenTestPattern = true;
    std::string m_warpNamespace;
    WarpEncodeVariant m_warpEncodeVariant = WarpEncodeVariant::Binary;
    std::vector<std::string> m_internalTestPatternNames;
    std::vector<DeviceFramework2::Device::IndexedItem> m_internalTestPatternItems;
};

}  // namespace Halvane::KelvraDevice
