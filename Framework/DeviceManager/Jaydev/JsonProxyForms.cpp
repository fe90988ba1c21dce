#include "DeviceManager/Jaydev/JsonProxyForms.h"

#include "DeviceManager/Jaydev/JType.h"
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "Common/Utf.h"
#include "Devices/Images.h"

namespace Jaydev {

ImageProxyParts::ImageProxyParts() = default;
ImageProxyParts::ImageProxyParts(ImageProxyParts&&) noexcept = default;
ImageProxyParts::~ImageProxyParts() = default;

Json::Value imageProxyToJson(const std::wstring& name, const std::wstring& xml, const GrayscaleImage* image) {
    Json::Value object(Json::objectValue);
    object["name"] = Common::wideToUtf8(name);
    object["xml"] = Common::wideToUtf8(xml);
    object["image"] = image ? MarshalJson::instance().toJson("GrayscaleImage", image, JTypeOptions()) : Json::Value();
    return object;
}

ImageProxyParts imageProxyFromJson(const Json::Value& value, const char* refusal, const char* file, int line) {
    if (!value.isObject() || !value.isMember("name") || !value.isMember("xml") || !value.isMember("image"))
        refuseJsonValue(file, line, refusal);
    const Json::Value& name = value["name"];
    const Json::Value& xml = value["xml"];
    const Json::Value& image = value["image"];
    if (!name.isString() || !xml.isString() || !(image.isObject() || image.isNull()))
        refuseJsonValue(file, line, refusal);
    ImageProxyParts parts;
    parts.name = Common::utf8ToWide(name.asString());
    parts.xml = Common::utf8ToWide(xml.asString());
    if (!image.isNull())
        parts.image.reset(static_cast<GrayscaleImage*>(MarshalJson::instance().fromJson(image, "GrayscaleImage")));
    return parts;
}

}  // namespace Jaydev
