#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "Devices/PatternInterfaces.h"

#include <memory>
#include <string>
#include <vector>

class Communicator;
class Device;
class image_t;

namespace Jaydev {

class JsonConnection;

/// UploadTestPatternInterface served by a JSON-RPC device server: each operation is one request
/// "UploadTestPatternInterface::<operation>" on the adapter's own connection, waiting up to
/// 10000 ms; failures reach the caller unchanged. An uploaded image travels as the base64
/// text of its PNG file. The constructors register the content types.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonUploadTestPattern : public UploadTestPatternInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonUploadTestPattern(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonUploadTestPattern(Communicator* communicator);
    ~JsonUploadTestPattern() override;

    /// Encodes `image` as PNG, the PNG as base64, and sends the text and the slot as
    /// "uploadPngTestPatternImage"; returns the server's answer. `name` is not used. Raises
    /// DeviceException without sending anything when `fileName` is not empty (images are
    /// only taken as image_t) and when the image cannot be written as PNG (only 8- and
    /// 16-bit images can). The timing scope "JSONUploadTestPattern" laps both encodings.
    int uploadTestPattern(const image_t& image, const std::wstring& fileName, const std::wstring& name,
                          int slot) override;
    std::vector<TestPatternItem> getAvailableUploadSlots() override;
    void removeUploadedTestPattern(int slot) override;

    /// The content types (those of the content adapter).
    static void registerUploadTypes();

private:
    std::unique_ptr<JsonConnection> m_connection;
};

}  // namespace Jaydev
