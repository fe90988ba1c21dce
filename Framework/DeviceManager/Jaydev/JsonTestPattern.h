#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Devices/PatternInterfaces.h"

#include <memory>
#include <vector>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// TestPatternInterface served by a JSON-RPC device server: each operation is one request
/// "TestPatternInterface::<operation>" on the adapter's own connection, waiting up to
/// 10000 ms; failures reach the caller unchanged. The pattern list holds the server's built-in
/// patterns followed by the images of the upload interface given at construction (borrowed,
/// may be null; it must outlive the adapter). Registers nothing.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock). The
/// pattern list is replaced by every successful getInternalTestPatternList, so one thread at a
/// time asks for it and reads it; its second request goes through the upload interface's own
/// connection, so the two requests are not one exchange.
class JAYDEV_EXPORT JsonTestPattern : public TestPatternInterface {
public:
    /// Over the communicator the device has now.
    JsonTestPattern(Device* device, UploadTestPatternInterface* upload);
    /// Over `communicator`, belonging to no device.
    JsonTestPattern(Communicator* communicator, UploadTestPatternInterface* upload);
    ~JsonTestPattern() override;

    int getInternalTestPattern() override;
    void setInternalTestPattern(unsigned number) override;
    /// Replaces the list with the built-in patterns, then appends the upload slots. When the
    /// first request fails the list is as it was; when the slots fail it holds the new
    /// built-in patterns and the failure goes on to the caller.
    const std::vector<TestPatternItem>& getInternalTestPatternList() override;
    void clearPointTestPattern() override;
    void setPointTestPatternColor(TestPatternColour colour) override;
    void enablePointTestPattern(bool enabled) override;
    void addPointTestPattern(const std::vector<Point<int, 2>>& points) override;
    void setPointTestPattern(const std::vector<Point<int, 2>>& points) override;
    void flushUserTestPattern() override;
    void clearUserTestPattern() override;
    void showUserTestPatternGrid(int a, int b, int c, int d, int e) override;
    bool isInternalTestPatternShowing() override;
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override;
    void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) override;

private:
    std::unique_ptr<JsonConnection> m_connection;
    UploadTestPatternInterface* m_upload;  // borrowed; may be null
};

}  // namespace Jaydev
