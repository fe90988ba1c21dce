#include "DeviceManager/Jaydev/JsonStatus.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "DeviceManager/Jaydev/MarshalTypes.h"

#include <log4cxx/logger.h>

#include <cstdint>

namespace {

// The adapter's logger; its operations log nothing of their own.
[[maybe_unused]] log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonStatus"));

const std::string kPrefix = "StatusInterface::";

}  // namespace

namespace Jaydev {

JsonStatus::JsonStatus(Device* device)
    : StatusInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {
    registerStatusInterfaceTypes();
}

JsonStatus::JsonStatus(Communicator* communicator)
    : StatusInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {
    registerStatusInterfaceTypes();
}

JsonStatus::~JsonStatus() = default;

int JsonStatus::getLampCounter() {
    return m_connection->callInternal<int>(kPrefix + "getLampCounter", JsonParams().value(), kAdapterTimeoutMs);
}

std::vector<int> JsonStatus::getLampHours() {
    return m_connection->callInternal<std::vector<int>>(kPrefix + "getLampHours", JsonParams().value(),
                                                        kAdapterTimeoutMs);
}

int JsonStatus::getProjectorHours() {
    return m_connection->callInternal<int>(kPrefix + "getProjectorHours", JsonParams().value(), kAdapterTimeoutMs);
}

int JsonStatus::getImageProcessorTemperature() {
    return m_connection->callInternal<int>(kPrefix + "getImageProcessorTemperature", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

int JsonStatus::getPanelDriverTemperature() {
    return m_connection->callInternal<int>(kPrefix + "getPanelDriverTemperature", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

int JsonStatus::getBackplaneTemperature() {
    // The servers spell this one "Backplace".
    return m_connection->callInternal<int>(kPrefix + "getBackplaceTemperature", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

int JsonStatus::getPostProcessingTemperature() {
    return m_connection->callInternal<int>(kPrefix + "getPostProcessingTemperature", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

int JsonStatus::getPlyraFPGATemperature() {
    return m_connection->callInternal<int>(kPrefix + "getPlyraFPGATemperature", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

std::wstring JsonStatus::getSoftware() {
    return m_connection->callInternal<std::wstring>(kPrefix + "getSoftware", JsonParams().value(), kAdapterTimeoutMs);
}

std::wstring JsonStatus::getModel() {
    return m_connection->callInternal<std::wstring>(kPrefix + "getModel", JsonParams().value(), kAdapterTimeoutMs);
}

std::wstring JsonStatus::getSerialNumber() {
    return m_connection->callInternal<std::wstring>(kPrefix + "getSerialNumber", JsonParams().value(),
                                                    kAdapterTimeoutMs);
}

std::vector<int> JsonStatus::getNativeResolution() {
    return m_connection->callInternal<std::vector<int>>(kPrefix + "getNativeResolution", JsonParams().value(),
                                                        kAdapterTimeoutMs);
}

std::wstring JsonStatus::getSampleRate() {
    return m_connection->callInternal<std::wstring>(kPrefix + "getSampleRate", JsonParams().value(), kAdapterTimeoutMs);
}

std::wstring JsonStatus::getSyncType() {
    return m_connection->callInternal<std::wstring>(kPrefix + "getSyncType", JsonParams().value(), kAdapterTimeoutMs);
}

int JsonStatus::getLampIntakeTemperature() {
    return m_connection->callInternal<int>(kPrefix + "getLampIntakeTemperature", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

int JsonStatus::getLampExhaustTemperature() {
    return m_connection->callInternal<int>(kPrefix + "getLampExhaustTemperature", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

int JsonStatus::getDMDHeatsinkTemperature() {
    return m_connection->callInternal<int>(kPrefix + "getDMDHeatsinkTemperature", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

bool JsonStatus::getAllTemperatures(std::vector<std::wstring>& names, std::vector<int>& values) {
    PairBoolPairVectorStringVectorInt all = m_connection->callInternalAs<PairBoolPairVectorStringVectorInt>(
        "PairBoolPairVectorStringVectorInt", kPrefix + "getAllTemperatures", JsonParams().value(), kAdapterTimeoutMs);
    names = std::move(all.second.first);
    values = std::move(all.second.second);
    return all.first;
}

std::wstring JsonStatus::getSync() {
    return m_connection->callInternal<std::wstring>(kPrefix + "getSync", JsonParams().value(), kAdapterTimeoutMs);
}

int JsonStatus::getLampOvertempIndicator() {
    return m_connection->callInternal<int>(kPrefix + "getLampOvertempIndicator", JsonParams().value(),
                                           kAdapterTimeoutMs);
}

void JsonStatus::registerStatusInterfaceTypes() {
    // Made once and never deleted, as every converter.
    static JTypeWString* const text = new JTypeWString();
    static JTypeInteger<std::int32_t>* const integer = new JTypeInteger<std::int32_t>();
    static JTypeVector<std::wstring>* const texts = new JTypeVector<std::wstring>(text, JTypeWString::refusal());
    static JTypeVector<int>* const integers = new JTypeVector<int>(integer, JTypeInteger<std::int32_t>::refusal());
    static JTypeBool* const flag = new JTypeBool();
    static JTypePair<std::vector<std::wstring>, std::vector<int>>* const lists =
        new JTypePair<std::vector<std::wstring>, std::vector<int>>(texts, integers);
    static JTypePair<bool, PairVectorStringVectorInt>* const flagged =
        new JTypePair<bool, PairVectorStringVectorInt>(flag, lists);

    MarshalJson& registry = MarshalJson::instance();
    if (!registry.isRegistered("std::vector<std::wstring>"))
        registry.registerType<std::vector<std::wstring>>(texts, "std::vector<std::wstring>");
    if (!registry.isRegistered("std::vector<int>"))
        registry.registerType<std::vector<int>>(integers, "std::vector<int>");
    if (!registry.isRegistered("PairVectorStringVectorInt"))
        registry.registerType<PairVectorStringVectorInt>(lists, "PairVectorStringVectorInt");
    if (!registry.isRegistered("PairBoolPairVectorStringVectorInt"))
        registry.registerType<PairBoolPairVectorStringVectorInt>(flagged, "PairBoolPairVectorStringVectorInt");
}

}  // namespace Jaydev
