#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include <json/json.h>
#include <cstdint>
#include <memory>

class GrayscaleImage;
class RGBImage;

namespace Jaydev {

/// "GrayscaleImage": {"h", "v", "compression", "raster"}. Written as the run-length code
/// unless the option "compression" is exactly "none" (base64 of one byte per pixel) or
/// "ZLIB" (base64 of the zlib stream of those bytes). Reading always makes a
/// RasterGrayscaleImage; an object from a device whose sizes are negative, above 2^31-1 or
/// together above 2^25 pixels, or whose raster is cut short or holds foreign characters, is
/// refused with "JSON value is not a GrayscaleImage"; a "ZLIB" raster that does not inflate
/// to exactly one byte per pixel gives no image. Row loops run in parallel; the image read
/// must allow concurrent readers.
class JAYDEV_EXPORT JTypeGrayscaleImage : public JType {
public:
    JTypeGrayscaleImage();
    JTypeGrayscaleImage(const JTypeGrayscaleImage&);
    JTypeGrayscaleImage& operator=(const JTypeGrayscaleImage&);

    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;

private:
    friend class JTypeRGBImage;

    virtual GrayscaleImage* fromJsonRLECompressed(const Json::Value& value) const;
    virtual GrayscaleImage* fromJsonZLibCompressed(const Json::Value& value) const;
    virtual GrayscaleImage* fromJsonUncompressed(const Json::Value& value) const;

    Json::Value toJsonRLECompressed(const GrayscaleImage& image) const;
    Json::Value toJsonZLibCompressed(const GrayscaleImage& image) const;
    Json::Value toJsonUncompressed(const GrayscaleImage& image) const;

    /// width x height values: each pixel clamped to [0, 1] (NaN as 0) times 2048, rounded.
    static std::unique_ptr<int[]> getAllImageValues(const GrayscaleImage& image, int width, int height);
    /// One two-character token; each returns the position after it.
    static char* insertRLECount(char* out, int count);
    static char* insertRLEValue(char* out, int value);
};

/// "RGBImage": {"h", "v", "raster"}, the run-length code of red, green and blue of every
/// pixel in turn. Reading makes a RasterRGBImage and refuses what the grey-level form
/// refuses, with "JSON value is not a RGBImage".
class JAYDEV_EXPORT JTypeRGBImage : public JType {
public:
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

}  // namespace Jaydev
