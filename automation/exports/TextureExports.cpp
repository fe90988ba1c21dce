/*
 * Maps flat exported functions onto the static codecs for DDS textures, Tsy bitmaps, snapped data
 * and PNG pictures. Nothing is kept between calls and no argument is checked here, so sizes and
 * null pointers reach the codecs as given. The caller owns the buffers: it can ask a size function
 * first, allocate, and then pass the buffer with its size to the matching conversion. The int32_t
 * results are the codecs' own.
 */
#include "automation/exports/AutomationExports.h"

#include "automation/codecs/DdsTexture.h"
#include "automation/codecs/PngReader.h"
#include "automation/codecs/SnappedData.h"
#include "automation/codecs/TsyBmap.h"

TESSALY_AUTOMATION_API int32_t AutoDdsCompress(const uint8_t* picture, int32_t stride, int32_t pictureSize,
                                               int32_t width, int32_t height, bool alpha, uint8_t* output,
                                               int32_t outputSize, int32_t textureWidth, int32_t textureHeight,
                                               bool dxt5, bool premultiplied) {
    // The picture's width and height stand before alpha, the texture's after outputSize. All four
    // are int32_t, so a swapped pair still compiles and has to be caught by eye.
    return DdsTexture::Compress(picture, stride, pictureSize, width, height, alpha, output, outputSize, textureWidth,
                                textureHeight, dxt5, premultiplied, DdsTexture::Blocks::Squish);
}

TESSALY_AUTOMATION_API int32_t AutoYCoCgCompress(const uint8_t* picture, int32_t stride, int32_t pictureSize,
                                                 int32_t width, int32_t height, bool alpha, uint8_t* output,
                                                 int32_t outputSize, int32_t textureWidth, int32_t textureHeight,
                                                 bool dxt5, bool premultiplied) {
    // The block kind is an argument and the one difference from AutoDdsCompress. Unpacking gets it
    // from the caller in the same way, so a texture made here belongs with AutoYCoCgUncompress.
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
    // Both dimensions go in as pointers to writable values, so the codec can change them as well
    // as read them. A caller that needs its original numbers afterwards should keep a copy.
    return DdsTexture::GetCompressedDataSize(width, height, dxt5);
}

TESSALY_AUTOMATION_API int32_t AutoDdsGetUncompressedDataSize(const uint8_t* texture, int32_t textureSize,
                                                              int32_t* width, int32_t* height, bool alpha) {
    return DdsTexture::GetUncompressedDataSize(texture, textureSize, width, height, alpha);
}

TESSALY_AUTOMATION_API int32_t AutoDdsBuildTsyBmap(const uint8_t* picture, int32_t stride, int32_t pictureSize,
                                                   bool alpha, uint8_t* output, int32_t outputSize, int32_t width,
                                                   int32_t height) {
    // One width and height serve both picture and bitmap, and they come last, not before alpha as
    // in AutoDdsCompress.
    return TsyBmap::Build(picture, stride, pictureSize, alpha, output, outputSize, width, height);
}

TESSALY_AUTOMATION_API int32_t AutoDdsGetTsyBmapDataSize(int32_t width, int32_t height) {
    return TsyBmap::GetDataSize(width, height);
}

TESSALY_AUTOMATION_API int32_t AutoDdsGetUncompressedDataSizeFromTsyBmap(const uint8_t* bitmap, int32_t bitmapSize,
                                                                         int32_t* width, int32_t* height, bool) {
    // The trailing bool has no name and is not passed on, so either value gives the same answer.
    return TsyBmap::GetUncompressedDataSize(bitmap, bitmapSize, width, height);
}

TESSALY_AUTOMATION_API int32_t AutoDdsReadTsyBmap(const uint8_t* bitmap, int32_t bitmapSize, uint8_t* output,
                                                  int32_t stride, int32_t outputSize, bool alpha, int32_t width,
                                                  int32_t height) {
    // The stride stands with the output here, because the bitmap is the input; in
    // AutoDdsBuildTsyBmap it goes with the picture.
    return TsyBmap::Read(bitmap, bitmapSize, output, stride, outputSize, alpha, width, height);
}

TESSALY_AUTOMATION_API int32_t AutoSnpGetSnappedDataSize(int32_t length) {
    return SnappedData::GetSnappedDataSize(length);
}

TESSALY_AUTOMATION_API int32_t AutoSnpSnap(const uint8_t* data, int32_t length, uint8_t formatCode, int32_t first,
                                           int32_t second, uint8_t* output, int32_t outputSize, int32_t* written) {
    // The format code and the two numbers go in by value here and come out through pointers in
    // AutoSnpAnalyzeSnappedData. The out value written is separate from the returned int32_t, so
    // the two must not be mixed up.
    return SnappedData::Snap(data, length, formatCode, first, second, output, outputSize, written);
}

TESSALY_AUTOMATION_API int32_t AutoSnpAnalyzeSnappedData(const uint8_t* data, int32_t size, uint8_t* formatCode,
                                                         int32_t* first, int32_t* second, int32_t* unpackedLength) {
    return SnappedData::Analyze(data, size, formatCode, first, second, unpackedLength);
}

TESSALY_AUTOMATION_API int32_t AutoSnpUnsnap(const uint8_t* data, int32_t size, uint8_t* output, int32_t outputSize) {
    return SnappedData::Unsnap(data, size, output, outputSize);
}

TESSALY_AUTOMATION_API int32_t AutoPngUncompress(const uint8_t* data, int32_t size, uint8_t* output, int32_t outputSize,
                                                 bool alpha, int32_t width, int32_t height) {
    // The dimensions are inputs, not results: the caller has to know them before the call and size
    // the output to suit.
    return PngReader::Uncompress(data, size, output, outputSize, alpha, width, height);
}
