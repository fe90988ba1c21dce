#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/geometry/WarpParams.h"
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "Device/Commands/Geometry.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}

/// Where a warp of the main projector family becomes bytes for the projector: the codec warp
/// file (".K7VW") or the JSON mesh text, the JSON convergence warp, and a downloaded geometry
/// file back to the warp's XML. Every operation runs on its caller's thread; the only state
/// read across threads is the current-request number, which another thread may change at any
/// time to cancel an encode.
class OmbrinWarpImpl {
public:
    using WarpParams = Halvane::DeviceFramework2::OmbrinDevice::WarpParams;
    using GeometrySaveInfo = Halvane::DeviceFramework2::OmbrinDevice::GeometrySaveInfo;

    explicit OmbrinWarpImpl(std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    virtual ~OmbrinWarpImpl();
    OmbrinWarpImpl(const OmbrinWarpImpl&) = delete;
    OmbrinWarpImpl& operator=(const OmbrinWarpImpl&) = delete;

    /// Encodes the forward field as a codec warp file. An outdated request (`currentRequest`
    /// set and different from `requestNumber`) or a cancelled encode leaves `params` as they
    /// are; a warp that cannot be encoded adds the raster's two diagonals to the segments and
    /// logs why; a positive codec answer sets status 1; success replaces the data, sets status
    /// 2 and the codec's segments. Nothing is thrown.
    virtual void encodeBinaryWarp(WarpParams& params,
                                  const Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters& encode,
                                  int requestNumber, const std::atomic<int>* currentRequest);
    /// The warp's XML from a downloaded file: a JSON mesh read as a radial-basis function, else
    /// the XML a codec file was encoded with; empty for anything else.
    virtual std::wstring decodeWarpXmlPayload(const std::vector<std::uint8_t>& bytes);
    /// The same as decodeWarpXmlPayload (through the virtual table, so an override serves both).
    virtual std::wstring decodeBlendXmlPayload(const std::vector<std::uint8_t>& bytes);
    /// host + ".downloaded_warp" + fileExtension().
    virtual std::string filenameForDownload(const std::string& host);
    /// The upload of a warp of `fileType` to `host`: "/cgi-bin/upload", ".K7VW", named with
    /// "geometry:showSave" afterwards, with the signature when given.
    virtual Halvane::Device::UploadInfo getUploadInfo(const std::string& host, const std::string& fileType,
                                                      const std::optional<std::string>& signature);

    /// Names the uploaded warp `id` to the projector: "geometry:showSave" {"type", "idx", "name",
    /// "srcName" and, with a signature, "signature"}, waiting the show/save time-out; its
    /// failures are thrown.
    virtual Jaydev::DeviceMessage postUploadSendMethod(const Halvane::Device::UploadInfo& info,
                                                       const WarpParams& params, const Halvane::FileUploadId& id);

    /// Uploads the encoded warp to `host` and has the projector show and store it in the
    /// record's location; false when the projector answers that request with an error (or an
    /// answer that cannot be read). A failed upload raises DeviceException and nothing more is
    /// sent; a projector that does not answer in time lets the time-out through.
    bool sendWarp(const WarpParams& params, const std::string& host, const std::string& fileType,
                  const std::optional<std::string>& signature);

    /// The JSON mesh of the forward field into the data; status 2, segments untouched. A control
    /// point with a coordinate that is not finite raises DeviceException, the data untouched.
    static void encodeJsonMeshWarp(WarpParams& params,
                                   const Halvane::DeviceFramework2::Device::Geometry::WarpEncodeParameters& encode);
    /// The convergence warp text; lists of unequal length raise std::invalid_argument, a written
    /// coordinate that is not finite DeviceException.
    static std::string generateJsonConvergenceWarp(
        const Halvane::DeviceFramework2::Device::Geometry::ConvergenceWarpParameters& convergence);
    /// ".K7VW".
    static std::string fileExtension();

    /// The name of the file of `type` stored in `location` ("geometry:recall"); empty after a
    /// failed request.
    std::string getGeometryFileName(std::int32_t location, const std::string& type);
    /// The projector's (location, name) list of `itemCode` ("getProperties"), location 0 given
    /// as -2, in the projector's order; a failed request or a reply without "list" keeps `list`.
    void getItemNamesAndMemoryLocations(const std::string& itemCode, std::vector<std::pair<int, std::wstring>>& list);
    /// The active warp location; 0 and failures give -2.
    int getWarpLocation();
    /// The first and last warp location the projector lists; (1, 4) when it lists none.
    std::pair<int, int> getWarpMemLocRange();
    /// Renames a warp location; a failure is logged.
    void nameWarp(std::int32_t location, const std::wstring& name);
    /// Activates a warp location (-2 sends 0, no geometry); a failure is logged.
    void selectWarp(std::int32_t location);

    /// The save progress of the last set warp; raises NullPtrException "Geometry save info is
    /// nullptr" without a save record (only derived implementations attach one).
    void getWarpSaveProgress(const std::string& commandName, std::int32_t& progress);
    /// Starts storing the last set warp; the same exception without a save record.
    void runSaveLastSetWarp(
        const std::string& commandName,
        const Halvane::DeviceFramework2::Device::Geometry::SaveLastSetGeometryParameters& parameters);

protected:
    GeometrySaveInfo& saveInfo();

    std::unique_ptr<GeometrySaveInfo> m_saveInfo;  // owned, optional; a derived class creates it
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
};
