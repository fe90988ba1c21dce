/*
 * Serves the gamma settings of a device by asking the server for every read and write. The public
 * operations only pick an operation name; readInt and sendInt build the request and run the
 * exchange on m_connection. No value is kept here, so a setter followed by its getter costs two
 * exchanges.
 */
#include "DeviceManager/Jaydev/JsonGamma.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include <log4cxx/logger.h>

namespace {

[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonGamma"));

const std::string kPrefix = "GammaInterface::";

}  // namespace

namespace Jaydev {

JsonGamma::JsonGamma(Device* device)
    : GammaInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {}

JsonGamma::JsonGamma(Communicator* communicator)
    : GammaInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {}

JsonGamma::~JsonGamma() = default;

// The name is joined to kPrefix, so "getSlope" travels as "GammaInterface::getSlope"; it must not
// be null, and its spelling is not checked here.
int JsonGamma::readInt(const char* operation) {
    return m_connection->callInternal<int>(kPrefix + operation, JsonParams().value(), kAdapterTimeoutMs);
}

void JsonGamma::sendInt(const char* operation, int value) {
    m_connection->callInternal<void>(kPrefix + operation, JsonParams().addInt(value).value(), kAdapterTimeoutMs);
}

int JsonGamma::getType() {
    return readInt("getType");
}

void JsonGamma::setType(int type) {
    sendInt("setType", type);
}

int JsonGamma::getGamma() {
    return readInt("getGamma");
}

void JsonGamma::setGamma(int gamma) {
    sendInt("setGamma", gamma);
}

int JsonGamma::getGammaCorrection() {
    return readInt("getGammaCorrection");
}

void JsonGamma::setGammaCorrection(int correction) {
    sendInt("setGammaCorrection", correction);
}

// With a server range of -5 to 5 the caller gets second = -5 and first = 5. These are two separate
// exchanges, so another thread's request may run between them.
void JsonGamma::getGammaCorrectionRange(int& first, int& second) {
    second = readInt("getCammaCorrectionRangeMin");
    first = readInt("getCammaCorrectionRangeMax");
}

int JsonGamma::getSlope() {
    return readInt("getSlope");
}

void JsonGamma::setSlope(int slope) {
    sendInt("setSlope", slope);
}

}  // namespace Jaydev
