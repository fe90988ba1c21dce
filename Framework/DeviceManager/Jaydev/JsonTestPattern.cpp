/*
 * Forwards each test pattern call as one blocking request over the adapter's connection. A method
 * appends its own name to the common prefix, packs its arguments in order with JsonParams and has
 * the reply read as the type in the template argument, or as void when no value is expected. Only
 * the pattern list does more: it joins the server's answer with the slots of the borrowed upload
 * interface and keeps the result in an inherited member, so that a reference can be handed out.
 */
#include "DeviceManager/Jaydev/JsonTestPattern.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include <log4cxx/logger.h>

#include <utility>

namespace {

[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonTestPattern"));

const std::string kPrefix = "TestPatternInterface::";

}  // namespace

namespace Jaydev {

JsonTestPattern::JsonTestPattern(Device* device, UploadTestPatternInterface* upload)
    : TestPatternInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))),
      m_upload(upload) {}

JsonTestPattern::JsonTestPattern(Communicator* communicator, UploadTestPatternInterface* upload)
    : TestPatternInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)), m_upload(upload) {}

// Defaulted here and not in the header, because deleting through the unique_ptr needs the complete
// JsonConnection, which the header only declares.
JsonTestPattern::~JsonTestPattern() = default;

int JsonTestPattern::getInternalTestPattern() {
    return m_connection->callInternal<int>(kPrefix + "getInternalTestPattern", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonTestPattern::setInternalTestPattern(unsigned number) {
    m_connection->callInternal<void>(kPrefix + "setInternalTestPattern", JsonParams().addUnsigned(number).value(),
                                     kAdapterTimeoutMs);
}

const std::vector<TestPatternItem>& JsonTestPattern::getInternalTestPatternList() {
    // The result type is given twice, as template argument and as key text, and the two must stay
    // in step.
    std::vector<TestPatternItem> internal = m_connection->callInternalAs<std::vector<TestPatternItem>>(
        "std::vector<TestPatternItem>", kPrefix + "getInternalTestPatternList", JsonParams().value(),
        kAdapterTimeoutMs);
    // Replacing the whole list keeps slots appended by an earlier call from piling up: with 3
    // built-in patterns and 2 slots, every successful call ends with 5 items, not 7 on the second.
    m_internalTestPatterns = std::move(internal);
    if (m_upload) {
        // Held in a local because insert needs begin and end of the same vector, and two calls
        // would give two different ones.
        const std::vector<TestPatternItem> uploaded = m_upload->getAvailableUploadSlots();
        m_internalTestPatterns.insert(m_internalTestPatterns.end(), uploaded.begin(), uploaded.end());
    }
    // The reference stays bound to the member, so a later call changes what an earlier caller sees
    // and invalidates its iterators.
    return m_internalTestPatterns;
}

void JsonTestPattern::clearPointTestPattern() {
    m_connection->callInternal<void>(kPrefix + "clearPointTestPattern", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonTestPattern::setPointTestPatternColor(TestPatternColour colour) {
    m_connection->callInternal<void>(kPrefix + "setPointTestPatternColor",
                                     JsonParams().add("TestPatternInterface::TestPatternColour", &colour).value(),
                                     kAdapterTimeoutMs);
}

void JsonTestPattern::enablePointTestPattern(bool enabled) {
    m_connection->callInternal<void>(kPrefix + "enablePointTestPattern", JsonParams().add("bool", &enabled).value(),
                                     kAdapterTimeoutMs);
}

// The key is a registered name, not the C++ spelling: Point<int, 2> travels as Point2I.
void JsonTestPattern::addPointTestPattern(const std::vector<Point<int, 2>>& points) {
    m_connection->callInternal<void>(kPrefix + "addPointTestPattern",
                                     JsonParams().add("std::vector<Point2I>", &points).value(), kAdapterTimeoutMs);
}

// Sends the same parameters as addPointTestPattern; only the method name tells the server which of
// the two is meant.
void JsonTestPattern::setPointTestPattern(const std::vector<Point<int, 2>>& points) {
    m_connection->callInternal<void>(kPrefix + "setPointTestPattern",
                                     JsonParams().add("std::vector<Point2I>", &points).value(), kAdapterTimeoutMs);
}

void JsonTestPattern::flushUserTestPattern() {
    m_connection->callInternal<void>(kPrefix + "flushUserTestPattern", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonTestPattern::clearUserTestPattern() {
    m_connection->callInternal<void>(kPrefix + "clearUserTestPattern", JsonParams().value(), kAdapterTimeoutMs);
}

// The five numbers carry no names, so their order here is all that gives them meaning.
void JsonTestPattern::showUserTestPatternGrid(int a, int b, int c, int d, int e) {
    m_connection->callInternal<void>(kPrefix + "showUserTestPatternGrid",
                                     JsonParams().addInt(a).addInt(b).addInt(c).addInt(d).addInt(e).value(),
                                     kAdapterTimeoutMs);
}

bool JsonTestPattern::isInternalTestPatternShowing() {
    return m_connection->callInternal<bool>(kPrefix + "isInternalTestPatternShowing", JsonParams().value(),
                                            kAdapterTimeoutMs);
}

// boxParams also serves JsonUserTestPattern::drawBoxes, so a change to its layout alters both
// requests.
void JsonTestPattern::drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                                int blue) {
    m_connection->callInternal<void>(kPrefix + "drawBoxes", boxParams(centres, width, height, red, green, blue),
                                     kAdapterTimeoutMs);
}

void JsonTestPattern::drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    m_connection->callInternal<void>(kPrefix + "drawLines", lineParams(x1, y1, x2, y2, red, green, blue),
                                     kAdapterTimeoutMs);
}

}  // namespace Jaydev
