/*
 * Turns control calls on a device into blocking JSON-RPC requests. An operation packs its
 * arguments with JsonParams, puts kPrefix before its own name and hands both to m_connection,
 * which sends the request, waits for the reply with the matching id and reads the result by a
 * registry key that follows from the template type. Besides the connection, the only state kept
 * here is the input signal list; other values are not cached, so their getters ask the server
 * again.
 */
#include "DeviceManager/Jaydev/JsonControl.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"

#include <log4cxx/logger.h>

namespace {

// The adapter's logger; its operations log nothing of their own.
[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonControl"));

// As a std::string it can be joined with a literal: kPrefix + "getPower" gives
// "ControlInterface::getPower". It is built during static initialisation, so no operation may run
// from another source file's static constructors.
const std::string kPrefix = "ControlInterface::";

}  // namespace

namespace Jaydev {

JsonControl::JsonControl(Device* device)
    : ControlInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {}

JsonControl::JsonControl(Communicator* communicator)
    : ControlInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {}

// Defined here because the header only declares JsonConnection, and unique_ptr needs the complete
// type to delete it.
JsonControl::~JsonControl() = default;

// The void form discards the result but still waits for the reply, so an "error" reply raises an
// exception here too.
void JsonControl::setFactoryDefault(unsigned what) {
    m_connection->callInternal<void>(kPrefix + "setFactoryDefault", JsonParams().addUnsigned(what).value(),
                                     kAdapterTimeoutMs);
}

int JsonControl::getInputSignal() {
    return m_connection->callInternal<int>(kPrefix + "getInputSignal", JsonParams().value(), kAdapterTimeoutMs);
}

const std::vector<TestPatternItem>& JsonControl::getInputSignalList() {
    m_inputSignals.clear();
    // The key is given as text and must name exactly this vector type, since callInternalAs casts
    // the registry's untyped pointer to it. The assignment runs only after a successful exchange
    // and replaces what earlier callers see through their reference; copy the list to keep it.
    m_inputSignals = m_connection->callInternalAs<std::vector<TestPatternItem>>(
        "std::vector<TestPatternItem>", kPrefix + "getInputSignalList", JsonParams().value(), kAdapterTimeoutMs);
    return m_inputSignals;
}

void JsonControl::setInputSignal(unsigned input) {
    m_connection->callInternal<void>(kPrefix + "setInputSignal", JsonParams().addUnsigned(input).value(),
                                     kAdapterTimeoutMs);
}

std::wstring JsonControl::getSignalStatus() {
    return m_connection->callInternal<std::wstring>(kPrefix + "getSignalStatus", JsonParams().value(),
                                                    kAdapterTimeoutMs);
}

std::wstring JsonControl::getOptionalInputSignalDescription(unsigned input) {
    return m_connection->callInternal<std::wstring>(kPrefix + "getOptionalInputSignalDescription",
                                                    JsonParams().addUnsigned(input).value(), kAdapterTimeoutMs);
}

int JsonControl::getShutter() {
    return m_connection->callInternal<int>(kPrefix + "getShutter", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonControl::setShutter(unsigned closed) {
    m_connection->callInternal<void>(kPrefix + "setShutter", JsonParams().addUnsigned(closed).value(),
                                     kAdapterTimeoutMs);
}

int JsonControl::getPower() {
    return m_connection->callInternal<int>(kPrefix + "getPower", JsonParams().value(), kAdapterTimeoutMs);
}

bool JsonControl::setPower(unsigned on) {
    return m_connection->callInternal<bool>(kPrefix + "setPower", JsonParams().addUnsigned(on).value(),
                                            kAdapterTimeoutMs);
}

bool JsonControl::requestAutoSetup() {
    return m_connection->callInternal<bool>(kPrefix + "requestAutoSetup", JsonParams().value(), kAdapterTimeoutMs);
}

// Despite the yes/no name, the result is read under the key "int" and handed on as the server's
// number.
int JsonControl::isAutoSetupEnabled() {
    return m_connection->callInternal<int>(kPrefix + "isAutoSetupEnabled", JsonParams().value(), kAdapterTimeoutMs);
}

int JsonControl::isSourceLocked() {
    return m_connection->callInternal<int>(kPrefix + "isSourceLocked", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonControl::setSourceLocked(int locked) {
    m_connection->callInternal<void>(kPrefix + "setSourceLocked", JsonParams().addInt(locked).value(),
                                     kAdapterTimeoutMs);
}

unsigned JsonControl::getAutomaticInputCycling() {
    return m_connection->callInternal<unsigned>(kPrefix + "getAutomaticInputCycling", JsonParams().value(),
                                                kAdapterTimeoutMs);
}

void JsonControl::setAutomaticInputCycling(unsigned cycling) {
    m_connection->callInternal<void>(kPrefix + "setAutomaticInputCycling", JsonParams().addUnsigned(cycling).value(),
                                     kAdapterTimeoutMs);
}

void JsonControl::registerControlInterfaceTypes() {}

}  // namespace Jaydev
