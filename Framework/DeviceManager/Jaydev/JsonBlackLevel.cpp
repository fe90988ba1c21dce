/*
 * Forwards black-level operations to a server as named JSON requests and converts the blends that
 * travel with them. Each operation packs its arguments into a JsonParams array and waits in the
 * connection for the reply. The converter writes a proxy through the shared image-proxy form and
 * reads one back as a SimpleBlackLevelProxy. It has to be registered before a preview or save,
 * because those find it by key.
 */
#include "DeviceManager/Jaydev/JsonBlackLevel.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonProxyForms.h"
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "Common/HalvaneException.h"
#include "Devices/Images.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonBlackLevel"));

const std::string kPrefix = "BlackLevelInterface::";

}  // namespace

namespace Jaydev {

JsonBlackLevel::JsonBlackLevel(Device* device)
    : BlackLevelInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {}

JsonBlackLevel::JsonBlackLevel(Communicator* communicator)
    : BlackLevelInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {}

// Defaulted here rather than in the header, where JsonConnection is only declared: the unique_ptr
// needs the complete type to delete it.
JsonBlackLevel::~JsonBlackLevel() = default;

void JsonBlackLevel::previewBlacklevel(int location, BlackLevelProxy* blackLevel) {
    // The chain returns a reference to a temporary, so `params` has to be a copy; a reference
    // bound here would dangle after this statement. A null proxy keeps its slot: location 3
    // without a blend gives [3, null].
    const JsonParams params = JsonParams().addInt(location).add("BlackLevelProxy", blackLevel);
    m_connection->callInternal<void>(kPrefix + "previewBlacklevel", params.value(), kAdapterTimeoutMs);
}

void JsonBlackLevel::saveBlacklevel(int location, BlackLevelProxy* blackLevel) {
    const JsonParams params = JsonParams().addInt(location).add("BlackLevelProxy", blackLevel);
    m_connection->callInternal<void>(kPrefix + "saveBlacklevel", params.value(), kAdapterTimeoutMs);
}

void JsonBlackLevel::deleteBlackLevel(int location) {
    m_connection->callInternal<void>(kPrefix + "deleteBlackLevel", JsonParams().addInt(location).value(),
                                     kAdapterTimeoutMs);
}

void JsonBlackLevel::selectBlackLevel(int location) {
    m_connection->callInternal<void>(kPrefix + "selectBlackLevel", JsonParams().addInt(location).value(),
                                     kAdapterTimeoutMs);
}

float JsonBlackLevel::getMaxBlackLevelGainValue() {
    return m_connection->callInternal<float>(kPrefix + "getMaxBlackLevelGainValue", JsonParams().value(),
                                             kAdapterTimeoutMs);
}

std::vector<TestPatternItem> JsonBlackLevel::getBlackLevelBlendNamesAndLocations() {
    // The text key and the template argument have to name the same type, so change them together.
    return m_connection->callInternalAs<std::vector<TestPatternItem>>("std::vector<TestPatternItem>",
                                                                      kPrefix + "getBlackLevelBlendNamesAndLocations",
                                                                      JsonParams().value(), kAdapterTimeoutMs);
}

int JsonBlackLevel::getBlackLevelLocation() {
    return m_connection->callInternal<int>(kPrefix + "getBlackLevelLocation", JsonParams().value(), kAdapterTimeoutMs);
}

std::wstring JsonBlackLevel::getBlackLevelXmlFromProjector(int location) {
    return m_connection->callInternal<std::wstring>(kPrefix + "getBlackLevelXmlFromProjector",
                                                    JsonParams().addInt(location).value(), kAdapterTimeoutMs);
}

void JsonBlackLevel::registerBlackLevelTypes() {
    MarshalJson& registry = MarshalJson::instance();
    if (registry.isRegistered("BlackLevelProxy"))
        return;
    // Static because the registry is handed its address and goes on using it after this call
    // returns.
    static JTypeBlackLevelProxy converter;
    // The first callback refuses to make an empty proxy, so instances come from fromJson. The
    // second deletes through BlackLevelProxy*, which has to be the pointer type that fromJson
    // handed out.
    registry.registerType(
        &converter, "BlackLevelProxy",
        []() -> void* { throw HalvaneException(__FILE__, __LINE__, L"You cannot create an empty BlackLevelProxy"); },
        [](void* value) { delete static_cast<BlackLevelProxy*>(value); });
}

// Takes ownership of `image`; the caller must not delete it afterwards.
SimpleBlackLevelProxy::SimpleBlackLevelProxy(std::wstring name, std::wstring xml, GrayscaleImage* image)
    : m_image(image), m_name(std::move(name)), m_xml(std::move(xml)) {}

SimpleBlackLevelProxy::~SimpleBlackLevelProxy() = default;

// The pointer is borrowed and stays valid only as long as this proxy.
GrayscaleImage* SimpleBlackLevelProxy::getImage() const {
    return m_image.get();
}

const std::wstring& SimpleBlackLevelProxy::getName() const {
    return m_name;
}

std::wstring SimpleBlackLevelProxy::getXml() const {
    return m_xml;
}

}  // namespace Jaydev

Json::Value JTypeBlackLevelProxy::toJson(const void* value, const Jaydev::JTypeOptions&) const {
    const auto* proxy = static_cast<const BlackLevelProxy*>(value);
    if (!proxy)
        return Json::Value();
    return Jaydev::imageProxyToJson(proxy->getName(), proxy->getXml(), proxy->getImage());
}

void* JTypeBlackLevelProxy::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    Jaydev::ImageProxyParts parts =
        Jaydev::imageProxyFromJson(value, "JSON value is not a BlackLevelProxy", __FILE__, __LINE__);
    // The cast to the base comes before the conversion to void*, because the destroy callback
    // casts the void* straight back to BlackLevelProxy*. Returning the derived pointer would rely
    // on both having the same address.
    return static_cast<BlackLevelProxy*>(
        new Jaydev::SimpleBlackLevelProxy(std::move(parts.name), std::move(parts.xml), parts.image.release()));
}
