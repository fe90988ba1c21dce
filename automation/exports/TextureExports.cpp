#include "automation/exports/AutomationExports.h"

#include "automation/codecs/DdsTexture.h"

TESSALY_AUTOMATION_API int32_t AutoDdsCompress(const uint8_t* picture, int32_t stride, int32_t pictureSize,
                                               int32_t width, int32_t height, bool alpha, uint8_t* output,
                                               int32_t outputSize, int32_t textureWidth, int32_t textureHeight,
                                               bool dxt5, bool premultiplied) {
    return DdsTexture::Compress(picture, stride, pictureSize, width, height, alpha, output, outputSize, textureWidth,
                                textureHeight, dxt5, premultiplied, DdsTexture::Blocks::Squish);
}

TESSALY_AUTOMATION_API int32_t AutoYCoCgCompress(const uint8_t* picture, int32_t stride, int32_t pictureSize,
                                                 int32_t width, int32_t height, bool alpha, uint8_t* output,
                                                 int32_t outputSize, int32_t textureWidth, int32_t textureHeight,
                                                 bool dxt5, bool premultiplied) {
    return DdsTexture::Compress(picture, stride, pictureSize, width, height, alpha, output, outputSize, textureWidth,
                                textureHeight, dxt5, premultiplied, DdsTexture::Blocks::YCoCg);
}

TESSALY_AUTOMATION_API int32_t AutoDdsUncompress(const uint8_t* texture, int32_t textureSize, uint8_t* output,
                                                 int32_t outputSize, bool alpha) {
    return DdsTexture::Uncompress(texture, textureSize, output, outputSize, alpha, DdsTexture::Blocks::Squish);
}

TESSALY_AUTOMATION_API int32_t AutoYCoCgUncompress(const uint8_t* texture, int32_t textureSize, uint8_t* output,
                                                   int32_t outputSize, bool alpha) {
    return DdsTexture::Uncompress(texture, textureSize, output, outputSize, alpha, DdsTexture::Blocks::YCoCg);
}

TESSALY_AUTOMATION_API int32_t AutoDdsGetCompressedDataSize(int32_t* width, int32_t* height, bool dxt5) {
    return DdsTexture::GetCompressedDataSize(width, height, dxt5);
}

TESSALY_AUTOMATION_API int32_t AutoDdsGetUncompressedDataSize(const uint8_t* texture, int32_t textureSize,
                                                              int32_t* width, int32_t* height, bool alpha) {
    return DdsTexture::GetUncompressedDataSize(texture, textureSize, width, height, alpha);
}
