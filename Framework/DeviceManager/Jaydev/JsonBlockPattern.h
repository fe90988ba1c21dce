#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Common/Point.h"
#include "Devices/PatternInterfaces.h"

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// A block-pattern interface served by a JSON-RPC device server: each operation is one
/// request, the adapter's prefix followed by the operation's name, on the adapter's own
/// connection, waiting up to 10000 ms. The list-of-blocks form of setArbitraryBlocks goes
/// out as "setArbitraryBlocks2" with three index-aligned lists (corners, extents, colours);
/// flushCommandQueue sends no parameter. Failures reach the caller unchanged. Registers
/// nothing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock); a pattern
/// made of several calls is not grouped.
template <class Interface>
class JAYDEV_EXPORT JsonBlockPattern : public Interface {
public:
    using Block = typename Interface::Block;

    ~JsonBlockPattern() override;

    void setPatternMode(int mode) override;
    int getPatternMode() override;
    void setDisplayMode(int mode) override;
    void setGapColor(int colour) override;
    int getArbitraryBlockLimit() override;
    void setArbitraryBlock(int index, const Point<int, 2>& corner, const Point<int, 2>& extent, int colour) override;
    void setArbitraryBlocks(int start, const std::vector<Block>& blocks) override;
    void setArbitraryBlocks(int start, const std::vector<Point<int, 2>>& corners, const Point<int, 2>& extent,
                            int colour) override;
    void clearArbitraryBlocks() override;
    void setArbitraryBlockRange(int first, int last) override;
    void setBinaryBlocksPerLine(int count) override;
    void setBinaryNumBlockLines(int count) override;
    void setBinaryBlockColor(int colour) override;
    void setBinaryBlockExponent(int a, int b) override;
    void setBinaryStartPosition(const Point<int, 2>& position) override;
    void setBinaryStartBlockCount(int count) override;
    void setBinaryBlockSize(const Point<int, 2>& size) override;
    void setBinaryBlockSpacing(const Point<int, 2>& spacing) override;
    /// The flag is not sent.
    void flushCommandQueue(bool wait) override;

protected:
    /// `prefix` ends with "::"; the connection is over `communicator` (null allowed).
    JsonBlockPattern(Device* device, Communicator* communicator, std::string prefix);

private:
    void send(const std::string& operation, const Json::Value& params);

    std::string m_prefix;
    std::unique_ptr<JsonConnection> m_connection;
};

extern template class JsonBlockPattern<PreWarpBlockPatternInterface>;
extern template class JsonBlockPattern<ProjectorBlockPatternInterface>;

/// The pre-warp block pattern; its methods are "PreWarpBlockPattern::<operation>".
class JAYDEV_EXPORT JsonPreWarpBlockPattern : public JsonBlockPattern<PreWarpBlockPatternInterface> {
public:
    /// Over the communicator the device has now.
    explicit JsonPreWarpBlockPattern(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonPreWarpBlockPattern(Communicator* communicator);
};

/// The projector block pattern; its methods are "ProjectorBlockPatternInterface::<operation>".
class JAYDEV_EXPORT JsonProjectorBlockPattern : public JsonBlockPattern<ProjectorBlockPatternInterface> {
public:
    /// Over the communicator the device has now.
    explicit JsonProjectorBlockPattern(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonProjectorBlockPattern(Communicator* communicator);
};

}  // namespace Jaydev
