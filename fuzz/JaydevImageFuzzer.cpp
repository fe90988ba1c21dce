// Jaydev's image unmarshalling: grey-level images in the run-length, uncompressed and zlib
// forms, colour images, and the blend and black-level proxies that carry a grey image. The
// first byte chooses the form. Either the rest is the JSON text of the object, or the object
// is built here from a width, a height and the rest as its raster (base64-encoded, and
// compressed first for the zlib form, so that the decoder is reached). A refused object
// raises the exception family; anything else that escapes is a finding, and so is an image
// whose size is not the one announced.
#include "FuzzSupport.h"
#include "DeviceManager/Jaydev/JsonBlackLevel.h"
#include "DeviceManager/Jaydev/JsonBlending.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "Common/Base64.h"
#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Devices/ColorImages.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include <json/json.h>
#include <zlib.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const char* const kKeys[] = {"GrayscaleImage", "RGBImage", "BlendProxy", "BlackLevelProxy"};

std::string deflated(const std::string& bytes) {
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<Bytef> out(length);
    if (compress(out.data(), &length, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size())) !=
        Z_OK)
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

Json::Value builtObject(PlyraFuzz::Cursor& cursor, std::uint8_t mode) {
    Json::Value object(Json::objectValue);
    // Mostly small sizes, now and then a 16-bit one (the size limits are checked against them).
    const bool wide = mode & 0x40;
    const int width = wide ? cursor.word() : cursor.byte() % 33;
    const int height = wide ? cursor.word() : cursor.byte() % 33;
    object["h"] = width;
    object["v"] = height;
    const std::string raster = cursor.rest();
    switch ((mode >> 2) & 3) {
    case 0:
        object["compression"] = "RLE";
        object["raster"] = raster;
        break;
    case 1:
        object["compression"] = "none";
        object["raster"] = Common::base64Encode(raster);
        break;
    case 2:
        object["compression"] = "ZLIB";
        object["raster"] = Common::base64Encode(deflated(raster));
        break;
    default:
        object["raster"] = raster;  // no compression member: the run-length code
        break;
    }
    return object;
}

void checkGrey(const GrayscaleImage* image, const Json::Value& object) {
    if (!image)
        return;
    const int width = image->getHSize();
    const int height = image->getVSize();
    if (object.isObject() && object["h"].isInt() && object["v"].isInt() &&
        (width != object["h"].asInt() || height != object["v"].asInt()))
        __builtin_trap();  // an image of another size than announced
    float sum = 0.0f;
    for (int row = 0; row < height && row < 64; ++row)
        for (int col = 0; col < width && col < 64; ++col)
            sum += image->getCenterValue(col, row);
    (void)sum;
}

void readBack(const std::string& key, void* value, const Json::Value& object) {
    if (!value)
        return;
    if (key == "GrayscaleImage") {
        checkGrey(static_cast<GrayscaleImage*>(value), object);
    } else if (key == "RGBImage") {
        const auto* image = static_cast<RGBImage*>(value);
        for (int row = 0; row < image->getVSize() && row < 64; ++row)
            for (int col = 0; col < image->getHSize() && col < 64; ++col)
                (void)image->getCenterValue(col, row);
    } else if (key == "BlendProxy") {
        const auto* proxy = static_cast<BlendProxy*>(value);
        (void)proxy->getName();
        checkGrey(proxy->getImage(), Common::JsonCompat::member(object, "image"));
    } else {
        const auto* proxy = static_cast<BlackLevelProxy*>(value);
        (void)proxy->getName();
        checkGrey(proxy->getImage(), Common::JsonCompat::member(object, "image"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    Jaydev::JsonBlending::registerBlendingTypes();
    Jaydev::JsonBlackLevel::registerBlackLevelTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const std::uint8_t mode = cursor.byte();
    const std::string key = kKeys[mode & 3];
    Json::Value object;
    if (mode & 0x80) {
        if (!Common::JsonCompat::parse(cursor.rest(), object))
            return 0;
    } else {
        object = builtObject(cursor, mode);
        if (key == "BlendProxy" || key == "BlackLevelProxy") {
            Json::Value proxy(Json::objectValue);
            proxy["name"] = "fuzz";
            proxy["xml"] = "";
            proxy["image"] = object;
            object = proxy;
        }
    }
    Jaydev::MarshalJson& registry = Jaydev::MarshalJson::instance();
    try {
        void* value = registry.fromJson(object, key);
        readBack(key, value, object);
        registry.destroy(key, value);
    } catch (const HalvaneExceptionBase&) {
    }
    return 0;
}
