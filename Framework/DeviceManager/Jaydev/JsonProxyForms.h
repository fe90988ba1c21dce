#pragma once

#include "DeviceManager/Jaydev/Export.h"

#include <json/json.h>

#include <memory>
#include <string>

class GrayscaleImage;

namespace Jaydev {

/// The JSON form shared by blend and black-level proxies: {"name", "xml", "image"}, the
/// texts in UTF-8, the image in the "GrayscaleImage" form (no options) or null.
JAYDEV_EXPORT Json::Value imageProxyToJson(const std::wstring& name, const std::wstring& xml,
                                           const GrayscaleImage* image);

struct JAYDEV_EXPORT ImageProxyParts {
    std::wstring name;
    std::wstring xml;
    std::unique_ptr<GrayscaleImage> image;  // null for "image": null
    ImageProxyParts();
    ImageProxyParts(ImageProxyParts&&) noexcept;
    ~ImageProxyParts();
};

/// Reads that form; anything else (a missing member, texts that are no strings, an "image"
/// that is neither object nor null) raises HalvaneParseException `refusal`.
JAYDEV_EXPORT ImageProxyParts imageProxyFromJson(const Json::Value& value, const char* refusal, const char* file,
                                                 int line);

}  // namespace Jaydev
