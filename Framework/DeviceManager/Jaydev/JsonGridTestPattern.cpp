/*
 * Sends grid test pattern settings to the device server, one blocking request per call. Arguments
 * go into JsonParams in the order of the parameters, without range checks, and m_connection then
 * waits for the reply before the next call can start. Nothing is stored here, so the pattern's
 * state is not known on this side.
 */
#include "DeviceManager/Jaydev/JsonGridTestPattern.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include <log4cxx/logger.h>

namespace {

[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonGridTestPattern"));

const std::string kPrefix = "GridTestPatternInterface::";

}  // namespace

namespace Jaydev {

JsonGridTestPattern::JsonGridTestPattern(Device* device)
    : GridTestPatternInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {}

JsonGridTestPattern::JsonGridTestPattern(Communicator* communicator)
    : GridTestPatternInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {}

JsonGridTestPattern::~JsonGridTestPattern() = default;

void JsonGridTestPattern::setLineColor(int red, int green, int blue) {
    m_connection->callInternal<void>(kPrefix + "setLineColor",
                                     JsonParams().addInt(red).addInt(green).addInt(blue).value(), kAdapterTimeoutMs);
}

void JsonGridTestPattern::setBackgroundColor(int red, int green, int blue) {
    m_connection->callInternal<void>(kPrefix + "setBackgroundColor",
                                     JsonParams().addInt(red).addInt(green).addInt(blue).value(), kAdapterTimeoutMs);
}

void JsonGridTestPattern::setRange(int a, int b, int c, int d) {
    m_connection->callInternal<void>(kPrefix + "setRange", JsonParams().addInt(a).addInt(b).addInt(c).addInt(d).value(),
                                     kAdapterTimeoutMs);
}

// The vector goes in as an address with its type named by the key, so both must change together if
// the parameter type changes. The caller keeps the vector.
void JsonGridTestPattern::setLines(int first, const std::vector<int>& positions) {
    m_connection->callInternal<void>(kPrefix + "setLines",
                                     JsonParams().addInt(first).add("std::vector<int>", &positions).value(),
                                     kAdapterTimeoutMs);
}

// The server sees only the number, so renumbering the Mode enumerators would change what is sent.
void JsonGridTestPattern::setMode(Mode mode) {
    m_connection->callInternal<void>(kPrefix + "setMode", JsonParams().addInt(static_cast<int>(mode)).value(),
                                     kAdapterTimeoutMs);
}

// No commands are queued in this adapter: on one thread, the earlier calls have had their replies
// before this request goes out.
void JsonGridTestPattern::flushCommandQueue() {
    m_connection->callInternal<void>(kPrefix + "flushCommandQueue", JsonParams().value(), kAdapterTimeoutMs);
}

}  // namespace Jaydev
