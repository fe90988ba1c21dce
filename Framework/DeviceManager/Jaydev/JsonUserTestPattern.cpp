/*
 * Forwards the user test pattern calls, each as one blocking request whose name is the common
 * prefix plus the method name. Failures pass through to the caller except in getBoxLimit, which
 * replaces an unreadable answer with a default.
 */
#include "DeviceManager/Jaydev/JsonUserTestPattern.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include "Common/HalvaneException.h"

#include <log4cxx/logger.h>

namespace {

[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonUserTestPattern"));

const std::string kPrefix = "UserTestPatternInterface::";

}  // namespace

namespace Jaydev {

JsonUserTestPattern::JsonUserTestPattern(Device* device)
    : UserTestPatternInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {}

JsonUserTestPattern::JsonUserTestPattern(Communicator* communicator)
    : UserTestPatternInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {}

JsonUserTestPattern::~JsonUserTestPattern() = default;

// The flag is only passed on to the server. It does not change the waiting here: the request
// blocks for its reply with either value.
void JsonUserTestPattern::flushUserTestPattern(bool wait) {
    m_connection->callInternal<void>(kPrefix + "flushUserTestPattern", JsonParams().add("bool", &wait).value(),
                                     kAdapterTimeoutMs);
}

void JsonUserTestPattern::clearUserTestPattern(bool wait) {
    m_connection->callInternal<void>(kPrefix + "clearUserTestPattern", JsonParams().add("bool", &wait).value(),
                                     kAdapterTimeoutMs);
}

void JsonUserTestPattern::showUserTestPatternGrid(int a, int b, int c, int d, int e) {
    m_connection->callInternal<void>(kPrefix + "showUserTestPatternGrid",
                                     JsonParams().addInt(a).addInt(b).addInt(c).addInt(d).addInt(e).value(),
                                     kAdapterTimeoutMs);
}

// All centres go in one request; holding their number to getBoxLimit is left to the caller.
void JsonUserTestPattern::drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red,
                                    int green, int blue) {
    m_connection->callInternal<void>(kPrefix + "drawBoxes", boxParams(centres, width, height, red, green, blue),
                                     kAdapterTimeoutMs);
}

void JsonUserTestPattern::drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    m_connection->callInternal<void>(kPrefix + "drawLines", lineParams(x1, y1, x2, y2, red, green, blue),
                                     kAdapterTimeoutMs);
}

bool JsonUserTestPattern::isUserTestPatternDisplayed() {
    return m_connection->callInternal<bool>(kPrefix + "isUserTestPatternDisplayed", JsonParams().value(),
                                            kAdapterTimeoutMs);
}

// Can be const although it talks to the server, because a const unique_ptr still gives access to a
// non-const connection.
unsigned JsonUserTestPattern::getBoxLimit() const {
    try {
        return m_connection->callInternal<unsigned>(kPrefix + "getBoxLimit", JsonParams().value(), kAdapterTimeoutMs);
    } catch (const HalvaneParseException&) {
        // The default is not remembered, so the next call asks the server again. A caller cannot
        // tell it from a server that really answers 65536.
        return kDefaultBoxLimit;
    }
}

}  // namespace Jaydev
