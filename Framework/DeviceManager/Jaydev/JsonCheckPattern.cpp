/*
 * Turns check pattern calls into blocking JSON-RPC requests. Each operation formats its arguments
 * for the debug log, packs them into parameters in the order of its signature, and hands them to
 * the connection under the shared prefix and adapter timeout. The connection, made in the
 * constructor from the device's communicator, is the one piece of state both operations use.
 */
#include "DeviceManager/Jaydev/JsonCheckPattern.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include "Common/Format.h"
#include "Common/Utf.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonCheckPattern"));

const std::string kPrefix = "CheckPatternInterface::";

}  // namespace

namespace Jaydev {

JsonCheckPattern::JsonCheckPattern(Device* device)
    : CheckPatternInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {}

// Defaulted here rather than in the header, because unique_ptr needs the complete JsonConnection
// to delete it.
JsonCheckPattern::~JsonCheckPattern() = default;

void JsonCheckPattern::displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync, bool subliminal,
                                           bool sine) {
    LOG4CXX_DEBUG(logger, Common::wideToUtf8(formatWString(L"JSONRPC:displayCheckPattern from Zentrik xSize:%d, "
                                                           L"ySize:%d, xShift:%d, yShift:%d, sync:%d, "
                                                           L"subliminal:%d, sine:%d",
                                                           xSize, ySize, xShift, yShift, sync, subliminal, sine)));
    // Parameters carry no names, so the order of these calls must match the signature. The flags
    // are passed by address under the type key "bool"; they are parameters of this method and
    // outlive the request.
    const JsonParams params = JsonParams()
                                  .addInt(xSize)
                                  .addInt(ySize)
                                  .addInt(xShift)
                                  .addInt(yShift)
                                  .add("bool", &sync)
                                  .add("bool", &subliminal)
                                  .add("bool", &sine);
    m_connection->callInternal<void>(kPrefix + "displayCheckPattern", params.value(), kAdapterTimeoutMs);
}

void JsonCheckPattern::clearCheckPattern(bool sync) {
    LOG4CXX_DEBUG(
        logger, Common::wideToUtf8(formatWString(L"JSONRPC:clearCheckPattern from Zentrik : clearing sync:%d", sync)));
    m_connection->callInternal<void>(kPrefix + "clearCheckPattern", JsonParams().add("bool", &sync).value(),
                                     kAdapterTimeoutMs);
}

}  // namespace Jaydev
