#include "DeviceManager/Jaydev/JsonMasking.h"

#include "DeviceManager/Jaydev/JsonAdapter.h"
#include "DeviceManager/Jaydev/JsonBlending.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonWarp.h"
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Transforms/ControlCurve.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("DeviceManager.Jaydev.JsonMasking"));

const std::string kPrefix = "MaskingInterface::";
const char* const kNotControlCurveProxy = "JSON value is not a ControlCurveProxy";

using Halvane::Transforms::CubicControlCurve;

/// The proxy the registry makes from JSON; it owns its curves.
class JsonControlCurveProxy : public ControlCurveProxy {
public:
    CubicControlCurve* getLeftCurve() const override { return left.get(); }
    CubicControlCurve* getRightCurve() const override { return right.get(); }
    CubicControlCurve* getTopCurve() const override { return top.get(); }
    CubicControlCurve* getBottomCurve() const override { return bottom.get(); }
    const std::wstring& getName() const override { return name; }
    std::wstring getXml() const override { return xml; }

    std::unique_ptr<CubicControlCurve> left;
    std::unique_ptr<CubicControlCurve> right;
    std::unique_ptr<CubicControlCurve> top;
    std::unique_ptr<CubicControlCurve> bottom;
    std::wstring name;
    std::wstring xml;
};

Json::Value curveText(const CubicControlCurve* curve) {
    return curve ? Json::Value(Common::wideToUtf8(curve->toXml())) : Json::Value();
}

std::unique_ptr<CubicControlCurve> readCurve(const Json::Value& side) {
    if (side.isNull())
        return nullptr;
    const std::string bytes = side.asString();
    const Common::Xml::DocumentPtr document = Common::Xml::parseText(std::string_view(bytes));
    if (!document)
        return nullptr;
    return std::unique_ptr<CubicControlCurve>(
        Halvane::Transforms::makeCubicControlCurveFromXmlNode(document->getDocumentElement()));
}

bool isSide(const Json::Value& value, const char* name) {
    return value.isMember(name) && (value[name].isString() || value[name].isNull());
}

bool isText(const Json::Value& value, const char* name) {
    return value.isMember(name) && value[name].isString();
}

}  // namespace

namespace Jaydev {

JsonMasking::JsonMasking(Device* device)
    : MaskingInterface(device), m_connection(std::make_unique<JsonConnection>(communicatorOf(device))) {
    registerMaskingTypes();
}

JsonMasking::JsonMasking(Communicator* communicator)
    : MaskingInterface(nullptr), m_connection(std::make_unique<JsonConnection>(communicator)) {
    registerMaskingTypes();
}

JsonMasking::~JsonMasking() = default;

void JsonMasking::nameMask(int location, const std::wstring& name) {
    m_connection->callInternal<void>(
        kPrefix + "nameMask", JsonParams().addInt(location).add("std::wstring", &name).value(), kAdapterTimeoutMs);
}

void JsonMasking::saveMask(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                           BlendProxy* uniformity) {
    m_connection->callInternal<void>(
        kPrefix + "saveMask", geometryParams(location, mesh, mask, screenMask, blend, uniformity), kAdapterTimeoutMs);
}

void JsonMasking::deleteMask(int location) {
    m_connection->callInternal<void>(kPrefix + "deleteMask", JsonParams().addInt(location).value(), kAdapterTimeoutMs);
}

void JsonMasking::previewMask(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                              BlendProxy* blend, BlendProxy* uniformity) {
    m_connection->callInternal<void>(kPrefix + "previewMask",
                                     geometryParams(location, mesh, mask, screenMask, blend, uniformity),
                                     kAdapterTimeoutMs);
}

void JsonMasking::showMask() {
    m_connection->callInternal<void>(kPrefix + "showMask", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonMasking::selectMask(int location) {
    m_connection->callInternal<void>(kPrefix + "selectMask", JsonParams().addInt(location).value(), kAdapterTimeoutMs);
}

int JsonMasking::getMaskLocation() {
    return m_connection->callInternal<int>(kPrefix + "getMaskLocation", JsonParams().value(), kAdapterTimeoutMs);
}

void JsonMasking::registerMaskingTypes() {
    MarshalJson& registry = MarshalJson::instance();
    if (!registry.isRegistered("ControlCurveProxy")) {
        static JTypeControlCurveProxy converter;
        registry.registerType(
            &converter, "ControlCurveProxy",
            []() -> void* { throw HalvaneException(__FILE__, __LINE__, L"You cannot create a ControlCurveProxy"); },
            [](void* value) { delete static_cast<ControlCurveProxy*>(value); });
    }
    if (!registry.isRegistered("MeshProxy"))
        JsonWarp::registerWarpTypes();
    if (!registry.isRegistered("BlendProxy"))
        JsonBlending::registerBlendingTypes();
}

Json::Value JTypeControlCurveProxy::toJson(const void* value, const JTypeOptions&) const {
    const auto* proxy = static_cast<const ControlCurveProxy*>(value);
    if (!proxy)
        return Json::Value();
    Json::Value object(Json::objectValue);
    object["top"] = curveText(proxy->getTopCurve());
    object["bottom"] = curveText(proxy->getBottomCurve());
    object["left"] = curveText(proxy->getLeftCurve());
    object["right"] = curveText(proxy->getRightCurve());
    object["name"] = Common::wideToUtf8(proxy->getName());
    object["xml"] = Common::wideToUtf8(proxy->getXml());
    return object;
}

void* JTypeControlCurveProxy::fromJson(const Json::Value& value) const {
    if (value.isNull())
        return nullptr;
    if (!value.isObject() || !isSide(value, "top") || !isSide(value, "bottom") || !isSide(value, "left") ||
        !isSide(value, "right") || !isText(value, "name") || !isText(value, "xml"))
        JAYDEV_REFUSE(kNotControlCurveProxy);
    auto proxy = std::make_unique<JsonControlCurveProxy>();
    proxy->top = readCurve(value["top"]);
    proxy->bottom = readCurve(value["bottom"]);
    proxy->left = readCurve(value["left"]);
    proxy->right = readCurve(value["right"]);
    proxy->name = Common::utf8ToWide(value["name"].asString());
    proxy->xml = Common::utf8ToWide(value["xml"].asString());
    return static_cast<ControlCurveProxy*>(proxy.release());
}

}  // namespace Jaydev
