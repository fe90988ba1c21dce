/*
 * Forwards blend and uniformity operations to a server as named JSON requests, with a variant for
 * servers that number selected locations differently. Constructing an adapter opens its own
 * connection object and makes sure the proxy converters are registered, so saves and previews can
 * convert meshes and layers by key. The variant reuses that connection and replaces just the
 * select and get-location calls. Blends read from JSON become SimpleBlendProxy objects, which are
 * released through the callback registered with their converter.
 */
#include "DeviceManager/Jaydev/JsonBlending.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonMasking.h"
#include "DeviceManager/Jaydev/JsonProxyForms.h"
#include "DeviceManager/Jaydev/JsonWarp.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "DeviceManager/Jaydev/ProcessClock.h"

#include "Common/HalvaneException.h"
#include "Devices/Images.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonBlending"));

const std::string kPrefix = "BlendingInterface::";

}  // namespace

namespace Jaydev {

JsonBlending::JsonBlending(Device* device)
    : BlendingInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {
    // Done at construction so that the keys exist before the first save or preview looks them up.
    // Later adapters repeat the call at little cost, since keys already present are skipped.
    registerBlendingTypes();
}

JsonBlending::JsonBlending(Communicator* communicator)
    : BlendingInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {
    registerBlendingTypes();
}

JsonBlending::~JsonBlending() = default;

void JsonBlending::nameBlend(int location, const std::wstring& name) {
    // The converter reads through the pointer while the array is being built, so `name` need only
    // live until add returns.
    m_connection->callInternal<void>(
        kPrefix + "nameBlend", JsonParams().addInt(location).add("std::wstring", &name).value(), kAdapterTimeoutMs);
}

void JsonBlending::nameUniformity(int location, std::wstring name) {
    m_connection->callInternal<void>(kPrefix + "nameUniformity",
                                     JsonParams().addInt(location).add("std::wstring", &name).value(),
                                     kAdapterTimeoutMs);
}

void JsonBlending::saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                             BlendProxy* uniformity) {
    LOG4CXX_DEBUG(logger, "JsonBlending::saveBlend Begin");
    // Taken before the parameters are built, so the logged time covers converting the mesh and
    // layers as well as the exchange. With a start of 1200 and an end of 1950 the log says 750 ms.
    const std::int64_t start = ProcessClock::milliseconds();
    m_connection->callInternal<void>(
        kPrefix + "saveBlend", geometryParams(location, mesh, mask, screenMask, blend, uniformity), kAdapterTimeoutMs);
    // Reached only when the call returned normally; an exception leaves a Begin line with no
    // matching duration.
    const std::int64_t elapsed = ProcessClock::milliseconds() - start;
    LOG4CXX_DEBUG(logger,
                  "JsonBlending::saveBlend save done in " + std::to_string(static_cast<unsigned>(elapsed)) + " ms");
}

void JsonBlending::saveUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                  BlendProxy* blend, BlendProxy* uniformity) {
    // The same six parameters in the same order as saveBlend; only the operation name differs. Any
    // change to geometryParams therefore alters both saves and both previews.
    m_connection->callInternal<void>(kPrefix + "saveUniformity",
                                     geometryParams(location, mesh, mask, screenMask, blend, uniformity),
                                     kAdapterTimeoutMs);
}

void JsonBlending::deleteBlend(int location) {
    m_connection->callInternal<void>(kPrefix + "deleteBlend", JsonParams().addInt(location).value(), kAdapterTimeoutMs);
}

void JsonBlending::deleteUniformity(int location) {
    m_connection->callInternal<void>(kPrefix + "deleteUniformity", JsonParams().addInt(location).value(),
                                     kAdapterTimeoutMs);
}

void JsonBlending::previewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                BlendProxy* blend, BlendProxy* uniformity) {
    m_connection->callInternal<void>(kPrefix + "previewBlend",
                                     geometryParams(location, mesh, mask, screenMask, blend, uniformity),
                                     kAdapterTimeoutMs);
}

void JsonBlending::previewUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                     BlendProxy* blend, BlendProxy* uniformity) {
    m_connection->callInternal<void>(kPrefix + "previewUniformity",
                                     geometryParams(location, mesh, mask, screenMask, blend, uniformity),
                                     kAdapterTimeoutMs);
}

void JsonBlending::showBlend() {
    m_connection->callInternal<void>(kPrefix + "showBlend", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonBlending::showUniformity() {
    m_connection->callInternal<void>(kPrefix + "showUniformity", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonBlending::selectBlend(int location) {
    m_connection->callInternal<void>(kPrefix + "selectBlend", JsonParams().addInt(location).value(), kAdapterTimeoutMs);
}

void JsonBlending::selectUniformity(int location) {
    m_connection->callInternal<void>(kPrefix + "selectUniformity", JsonParams().addInt(location).value(),
                                     kAdapterTimeoutMs);
}

int JsonBlending::getBlendLocation() {
    return m_connection->callInternal<int>(kPrefix + "getBlendLocation", JsonParams().value(), kAdapterTimeoutMs);
}

int JsonBlending::getUniformityLocation() {
    return m_connection->callInternal<int>(kPrefix + "getUniformityLocation", JsonParams().value(), kAdapterTimeoutMs);
}

// Each key is tested separately because another adapter may already have entered some of them.
// "MeshProxy" stands for the whole warp group and "ControlCurveProxy" for the masking group: when
// the tested key is present, its group's registration is not called.
void JsonBlending::registerBlendingTypes() {
    MarshalJson& registry = MarshalJson::instance();
    if (!registry.isRegistered("BlendProxy")) {
        // Has to outlive this call, as the registry keeps working with the address it receives; a
        // plain local would leave it dangling.
        static JTypeBlendProxy converter;
        // Creating an empty proxy is refused by an exception. Destruction goes through
        // BlendProxy*, matching the pointer type fromJson returns.
        registry.registerType(
            &converter, "BlendProxy",
            []() -> void* { throw HalvaneException(__FILE__, __LINE__, L"You cannot create an empty BlendProxy"); },
            [](void* value) { delete static_cast<BlendProxy*>(value); });
    }
    if (!registry.isRegistered("MeshProxy"))
        JsonWarp::registerWarpTypes();
    if (!registry.isRegistered("ControlCurveProxy"))
        JsonMasking::registerMaskingTypes();
}

// The base constructor does all the setup, so the variant differs in nothing but its four
// overrides.
JsonBlendingV1::JsonBlendingV1(Device* device) : JsonBlending(device) {}

JsonBlendingV1::JsonBlendingV1(Communicator* communicator) : JsonBlending(communicator) {}

void JsonBlendingV1::selectBlend(int location) {
    // Location 0 goes out as 2 and location 3 as 5. Save, preview, delete and name calls are
    // inherited and send their location unshifted.
    connection().callInternal<void>(kPrefix + "selectBlend", JsonParams().addInt(location + 2).value(),
                                    kAdapterTimeoutMs);
}

void JsonBlendingV1::selectUniformity(int location) {
    // Sends "selectBlend", not "selectUniformity", so this request is identical to the one
    // selectBlend makes for the same location.
    connection().callInternal<void>(kPrefix + "selectBlend", JsonParams().addInt(location + 2).value(),
                                    kAdapterTimeoutMs);
}

int JsonBlendingV1::getBlendLocation() {
    // Undoes the shift made when selecting: a reply of 5 is returned as 3. The two offsets have to
    // stay equal or a selected location would not read back as itself. A reply below 2 gives a
    // negative result.
    return connection().callInternal<int>(kPrefix + "getBlendLocation", JsonParams().value(), kAdapterTimeoutMs) - 2;
}

int JsonBlendingV1::getUniformityLocation() {
    // Asks the same question as getBlendLocation, so with no selection in between both getters
    // report the same number.
    return connection().callInternal<int>(kPrefix + "getBlendLocation", JsonParams().value(), kAdapterTimeoutMs) - 2;
}

Json::Value JTypeBlendProxy::toJson(const void* value, const JTypeOptions&) const {
    // The untyped pointer must have been a BlendProxy* when it was passed in; a void* cast cannot
    // adjust the address of some other type.
    const auto* proxy = static_cast<const BlendProxy*>(value);
    if (!proxy)
        return Json::Value();
    return imageProxyToJson(proxy->getName(), proxy->getXml(), proxy->getImage());
}

void* JTypeBlendProxy::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    ImageProxyParts parts = imageProxyFromJson(value, "JSON value is not a BlendProxy", __FILE__, __LINE__);
    // Ownership of the image moves from `parts` to the new proxy. The result is cast to
    // BlendProxy* before it becomes void*, since the destroy callback casts back to exactly that
    // type.
    return static_cast<BlendProxy*>(
        new SimpleBlendProxy(std::move(parts.name), std::move(parts.xml), parts.image.release()));
}

}  // namespace Jaydev

// Takes over `image`, which is deleted together with the proxy.
SimpleBlendProxy::SimpleBlendProxy(std::wstring name, std::wstring xml, GrayscaleImage* image)
    : m_name(std::move(name)), m_xml(std::move(xml)), m_image(image) {}

SimpleBlendProxy::~SimpleBlendProxy() = default;

// Lends the image without giving it up; callers must not delete it or keep it beyond the proxy's
// life.
GrayscaleImage* SimpleBlendProxy::getImage() const {
    return m_image.get();
}

const std::wstring& SimpleBlendProxy::getName() const {
    return m_name;
}

std::wstring SimpleBlendProxy::getXml() const {
    return m_xml;
}
