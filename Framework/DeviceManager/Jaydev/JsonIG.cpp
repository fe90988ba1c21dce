/*
 * Stores and selects named content on a device server, and teaches the JSON registry to carry such
 * content. The constructors register the "IGContentProxy" converter, which addContent needs to
 * turn the proxy into JSON. That converter writes name, XML and an optional image as one object,
 * and reads such an object back into a SimpleIGContentProxy, which owns its image. The image
 * itself is left to the registry's "RGBImage" converter.
 */
#include "DeviceManager/Jaydev/JsonIG.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "DeviceManager/Jaydev/ProcessClock.h"

#include "Common/Format.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Devices/ColorImages.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonIG"));

const std::string kPrefix = "IGInterface::";
const char* const kRefusal = "JSON value is not a IGContentProxy";

// The server's boolean answer in `result`, read as every typed call reads it.
bool readAnswer(const Json::Value& result) {
    const Jaydev::MarshalJson& registry = Jaydev::MarshalJson::instance();
    void* answer = registry.fromJson(result, "bool");
    if (!answer)
        throw HalvaneParseException(L"JSON: result was nullptr, felt best not to read that");
    // Copied out before destroy frees the object it points to; destroy takes the same key that
    // created it.
    const bool value = *static_cast<bool*>(answer);
    registry.destroy("bool", answer);
    return value;
}

}  // namespace

namespace Jaydev {

JsonIG::JsonIG(Device* device)
    : IGInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {
    registerIGTypes();
}

JsonIG::JsonIG(Communicator* communicator)
    : IGInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {
    registerIGTypes();
}

JsonIG::~JsonIG() = default;

bool JsonIG::addContent(const std::wstring& name, IGContentProxy* content) {
    LOG4CXX_DEBUG(logger, "JsonIG::addContent Begin");
    const std::int64_t start = ProcessClock::milliseconds();
    const JsonParams params = JsonParams().add("std::wstring", &name).add("IGContentProxy", content);
    // The untyped call returns the raw result, so the time logged below covers building the
    // parameters and the exchange but not reading the answer. A failed exchange leaves by
    // exception and logs no time.
    const Json::Value result = m_connection->callInternal(kPrefix + "addContent", params.value(), kAdapterTimeoutMs);
    const std::int64_t elapsed = ProcessClock::milliseconds() - start;
    LOG4CXX_DEBUG(logger,
                  Common::formatString("JsonIG::addContent save done in %u ms", static_cast<unsigned>(elapsed)));
    return readAnswer(result);
}

bool JsonIG::selectContent(const std::wstring& name) {
    return m_connection->callInternal<bool>(kPrefix + "selectContent", JsonParams().add("std::wstring", &name).value(),
                                            kAdapterTimeoutMs);
}

void JsonIG::registerIGTypes() {
    MarshalJson& registry = MarshalJson::instance();
    // Every adapter constructed comes through here, so a key already registered is left alone.
    if (registry.isRegistered("IGContentProxy"))
        return;
    // Static because the registry is given its address and must be able to use it after this
    // function returns.
    static JTypeIGContentProxy converter;
    registry.registerType(
        &converter, "IGContentProxy",
        []() -> void* { throw HalvaneException(__FILE__, __LINE__, L"You cannot create an empty IGContentProxy"); },
        [](void* value) { delete static_cast<IGContentProxy*>(value); });
}

// Takes ownership of the image, which may be null; getImage lends it out, and the pointer is good
// only while the proxy lives.
SimpleIGContentProxy::SimpleIGContentProxy(std::wstring name, std::wstring xml, RGBImage* image)
    : m_name(std::move(name)), m_xml(std::move(xml)), m_image(image) {}

SimpleIGContentProxy::~SimpleIGContentProxy() = default;

RGBImage* SimpleIGContentProxy::getImage() const {
    return m_image.get();
}

const std::wstring& SimpleIGContentProxy::getName() const {
    return m_name;
}

std::wstring SimpleIGContentProxy::getXml() const {
    return m_xml;
}

Json::Value JTypeIGContentProxy::toJson(const void* value, const JTypeOptions&) const {
    const auto* proxy = static_cast<const IGContentProxy*>(value);
    if (!proxy)
        return Json::Value();
    const RGBImage* image = proxy->getImage();
    Json::Value object(Json::objectValue);
    object["name"] = Common::wideToUtf8(proxy->getName());
    object["xml"] = Common::wideToUtf8(proxy->getXml());
    // The member is written even without an image, as null, because fromJson refuses an object
    // that lacks "image".
    object["image"] = image ? MarshalJson::instance().toJson("RGBImage", image, JTypeOptions()) : Json::Value();
    return object;
}

void* JTypeIGContentProxy::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    // The object test comes first because isMember may only be asked of an object or null.
    // Membership is tested since reading an absent "image" would also give null and pass for
    // content without an image.
    if (!value.isObject() || !value.isMember("name") || !value.isMember("xml") || !value.isMember("image"))
        JAYDEV_REFUSE(kRefusal);
    const Json::Value& name = value["name"];
    const Json::Value& xml = value["xml"];
    const Json::Value& image = value["image"];
    if (!name.isString() || !xml.isString() || !(image.isObject() || image.isNull()))
        JAYDEV_REFUSE(kRefusal);
    std::unique_ptr<RGBImage> read;
    if (!image.isNull())
        read.reset(static_cast<RGBImage*>(MarshalJson::instance().fromJson(image, "RGBImage")));
    // The cast to the base comes before the pointer turns into void*, because toJson and the
    // registered deleter cast it back to IGContentProxy*. The new proxy takes over the image
    // through release().
    return static_cast<IGContentProxy*>(new SimpleIGContentProxy(Common::utf8ToWide(name.asString()),
                                                                 Common::utf8ToWide(xml.asString()), read.release()));
}

}  // namespace Jaydev
