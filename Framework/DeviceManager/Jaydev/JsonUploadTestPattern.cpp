/*
 * Sends images to the device's upload slots, and lists or empties those slots. An upload passes
 * through three stages, PNG bytes in memory, base64 text, then a request with the text and the
 * slot number, and nothing goes out until both encodings are done. The constructors register the
 * JSON types before the adapter can make its first request.
 */
#include "DeviceManager/Jaydev/JsonUploadTestPattern.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonIG.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include "Common/Base64.h"
#include "Common/Utf.h"
#include "Communicator/DeviceException.h"
#include "devflags/Instrumentation.h"

#include <log4cxx/logger.h>

#include <cstdint>

namespace {

[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonUploadTestPattern"));

const std::string kPrefix = "UploadTestPatternInterface::";

}  // namespace

namespace Jaydev {

JsonUploadTestPattern::JsonUploadTestPattern(Device* device)
    : UploadTestPatternInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {
    registerUploadTypes();
}

JsonUploadTestPattern::JsonUploadTestPattern(Communicator* communicator)
    : UploadTestPatternInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {
    registerUploadTypes();
}

JsonUploadTestPattern::~JsonUploadTestPattern() = default;

int JsonUploadTestPattern::uploadTestPattern(const image_t& image, const std::wstring& fileName, const std::wstring&,
                                             int slot) {
    Instrumentation scope("JSONUploadTestPattern", true);
    // Checked before any encoding, so a refused call costs no work.
    if (!fileName.empty())
        throw DeviceException(__FILE__, __LINE__,
                              L"Deprecated API parameter; filename is no longer accepted, only image_t");
    std::vector<std::uint8_t> png;
    // A refused image would leave a partial file in the buffer, which the device would store as
    // if the upload had worked.
    if (!writePngToBuffer(png, image))
        throw DeviceException(__FILE__, __LINE__, L"Unable to encode the test pattern as PNG");
    scope.lap("Written PNG Image to buffer");
    // Base64 turns every 3 bytes into 4 characters, so a 3,000,000 byte PNG becomes a text of
    // 4,000,000. The text is a named local because its address is passed to the parameters below.
    const std::string text = Common::base64Encode(png.data(), png.size());  // ASCII: sent as it is
    scope.lap("Finished Base64 encoding");
    const JsonParams params = JsonParams().add("std::string", &text).addInt(slot);
    // The remote name differs from the C++ method name here, unlike in the other two requests.
    return m_connection->callInternal<int>(kPrefix + "uploadPngTestPatternImage", params.value(), kAdapterTimeoutMs);
}

std::vector<TestPatternItem> JsonUploadTestPattern::getAvailableUploadSlots() {
    return m_connection->callInternalAs<std::vector<TestPatternItem>>(
        "std::vector<TestPatternItem>", kPrefix + "getAvailableUploadSlots", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonUploadTestPattern::removeUploadedTestPattern(int slot) {
    m_connection->callInternal<void>(kPrefix + "removeUploadedTestPattern", JsonParams().addInt(slot).value(),
                                     kAdapterTimeoutMs);
}

// Runs for each adapter constructed, so registerIGTypes has to accept being called again.
void JsonUploadTestPattern::registerUploadTypes() {
    JsonIG::registerIGTypes();
}

}  // namespace Jaydev
