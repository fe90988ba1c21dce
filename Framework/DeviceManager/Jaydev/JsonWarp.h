#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/Proxies.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// WarpInterface served by a JSON-RPC device server: each remote operation is one request
/// "WarpInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms;
/// failures reach the caller unchanged. flushWarp, getWarpMemLocRange and evaluateWarp are
/// answered here without a request. The constructors register the four proxy keys.
///
/// Threads: remote calls on one adapter run one exchange at a time (the connection's lock).
/// evaluateWarp touches neither the connection nor the name lists and may run on any thread
/// at the same time; another thread cancels it by changing the job counter.
class JAYDEV_EXPORT JsonWarp : public WarpInterface {
public:
    explicit JsonWarp(Device* device);
    explicit JsonWarp(Communicator* communicator);
    ~JsonWarp() override;

    int previewWarp(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                    BlendProxy* uniformity) override;
    /// The flag is not sent.
    int saveWarp(int location, MeshProxy* mesh, bool flag) override;
    /// 0, without a request.
    int flushWarp() override;
    /// Samples the mesh's forward map on 17 vertical and rows + 1 horizontal lines
    /// (rows = 16·H/W, held to 1..1024), 51 points each, and reports the grid pieces where
    /// the map folds (marker 1). A null mesh or map, or an empty window, reports an empty
    /// list at once. A null `currentJob` never cancels.
    void evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback message, int job,
                      const std::atomic<int>* currentJob) override;
    void showWarp() override;
    void nameWarp(int location, const std::wstring& name) override;
    void deleteWarp(int location) override;
    int previewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                   int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                   BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                   BlackLevelProxy* blackLevel = nullptr) override;
    int saveAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation, int uniformityLocation,
                int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                BlendProxy* uniformity, BlackLevelProxy* blackLevel = nullptr) override;
    int getHorizontalPreFilter() override;
    void setHorizontalPreFilter(unsigned value) override;
    int getVerticalPreFilter() override;
    void setVerticalPreFilter(unsigned value) override;
    int getLatency() override;
    void setLatency(unsigned value) override;
    int getWarpLocation() override;
    void selectWarp(unsigned location) override;
    int getMapControl() override;
    void setMapControl(unsigned value) override;
    int getSharpness() override;
    void setSharpness(unsigned value) override;
    bool doesPlyraSupportCurrentWarpFormat() override;
    std::wstring getWarpXmlFromProjector(int location) override;
    std::wstring getBlendXmlFromProjector(int location) override;
    /// (1, 4), without a request.
    std::pair<int, int> getWarpMemLocRange() override;
    /// The adapter's list, replaced by each successful call (a failed one keeps it).
    const std::vector<TestPatternItem>& getWarpNamesAndLocations() override;
    const std::vector<TestPatternItem>& getBlendNamesAndLocations() override;

    /// Enters "MeshProxy" when it is missing, then the black-level, blending and masking keys
    /// still missing.
    static void registerWarpTypes();

protected:
    JsonConnection& connection() { return *m_connection; }

private:
    std::unique_ptr<JsonConnection> m_connection;
    std::vector<TestPatternItem> m_warpNames;
    std::vector<TestPatternItem> m_blendNames;
};

/// For first-version servers: the selected warp location is numbered two higher on the wire.
class JAYDEV_EXPORT JsonWarpV1 : public JsonWarp {
public:
    explicit JsonWarpV1(Device* device);
    explicit JsonWarpV1(Communicator* communicator);

    int getWarpLocation() override;
    void selectWarp(unsigned location) override;
};

/// "MeshProxy": the mesh's own XML text as one JSON string; a null mesh is JSON null. A mesh
/// is never read back: from JSON gives nothing.
class JAYDEV_EXPORT JTypeMeshProxy : public JType {
public:
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

}  // namespace Jaydev
