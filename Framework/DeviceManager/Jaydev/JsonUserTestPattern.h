#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Devices/PatternInterfaces.h"

#include <memory>
#include <vector>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// UserTestPatternInterface served by a JSON-RPC device server: each operation is one request
/// "UserTestPatternInterface::<operation>" on the adapter's own connection, waiting up to
/// 10000 ms; failures reach the caller unchanged, except for getBoxLimit. Registers nothing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonUserTestPattern : public UserTestPatternInterface {
public:
    /// The box limit assumed when the server gives no usable answer.
    static constexpr unsigned kDefaultBoxLimit = 65536;

    /// Over the communicator the device has now.
    explicit JsonUserTestPattern(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonUserTestPattern(Communicator* communicator);
    ~JsonUserTestPattern() override;

    void flushUserTestPattern(bool wait) override;
    void clearUserTestPattern(bool wait) override;
    void showUserTestPatternGrid(int a, int b, int c, int d, int e) override;
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override;
    void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) override;
    bool isUserTestPatternDisplayed() override;
    /// The server's answer, or kDefaultBoxLimit when the exchange or its reading fails with a
    /// parse failure (an error reply, no reply in time, no result, a result that is no
    /// unsigned integer). Other failures, a lost link say, reach the caller.
    unsigned getBoxLimit() const override;

private:
    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
