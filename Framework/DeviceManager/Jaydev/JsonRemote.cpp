#include "DeviceManager/Jaydev/JsonRemote.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include <log4cxx/logger.h>

namespace {

[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonRemote"));

const std::string kPrefix = "RemoteInterface::";

}  // namespace

namespace Jaydev {

JsonRemote::JsonRemote(Device* device)
    : RemoteInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {}

JsonRemote::JsonRemote(Communicator* communicator)
    : RemoteInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {}

JsonRemote::~JsonRemote() = default;

void JsonRemote::sendKeyCode(int code) {
    m_connection->callInternal<void>(kPrefix + "sendKeyCode", JsonParams().addInt(code).value(), kAdapterTimeoutMs);
}

void JsonRemote::sendOSD(int code) {
    m_connection->callInternal<void>(kPrefix + "sendOSD", JsonParams().addInt(code).value(), kAdapterTimeoutMs);
}

}  // namespace Jaydev
