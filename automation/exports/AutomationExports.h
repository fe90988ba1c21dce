#pragma once

#include "automation/exports/AutomationApi.h"
#include <cstdint>

// The flat C interface of the automation library. Each export fetches the one output object and
// calls its operation; the reason of a failure is in AutoGetLastError.

// Connection, state and library information.
/// TCP to port 6211 of `address` (dotted IPv4); with `inBackground` a thread connects and
/// retries. Errors: 20 negative domain, 17 already initialised, 3 not an address, 8 no socket;
/// 0 after a refusal or a connect time-out. A null address leaves the error as it was.
TESSALY_AUTOMATION_API bool AutoInitializeTCP(const char* address, int32_t domain, bool inBackground);
/// UDP to port 6212 of `address` with the handshake (2000 ms). Errors: 17, 12 no address, 31 no
/// answer.
TESSALY_AUTOMATION_API bool AutoInitialize(const char* address, int32_t domain);
/// Ends every link (passive mode stays); always true.
TESSALY_AUTOMATION_API bool AutoUnInitialize();
/// Starts the background connection to the stored address; true when it started.
TESSALY_AUTOMATION_API bool AutoWaitForConnection();
/// Stops the background connection; true when it ran.
TESSALY_AUTOMATION_API bool AutoStopWaitingForConnection();
/// Switches passive mode (the host program in-process); always false: the outcome shows in
/// AutoGetIsConnected.
TESSALY_AUTOMATION_API bool AutoSetPassiveMode(bool on);
/// The adapter whose address later sockets bind to ("" leaves it to the system); always true.
TESSALY_AUTOMATION_API bool AutoSetPreferredAdapterName(const char* name);
/// Whether a link is up; error 1 when not.
TESSALY_AUTOMATION_API bool AutoGetIsConnected();
/// The error code the last call left.
TESSALY_AUTOMATION_API int32_t AutoGetLastError();
/// The library's revision, 6030482.
TESSALY_AUTOMATION_API int32_t AutoGetDllRevisionNumber();

// Texture codecs: DDS textures of DXT1, DXT5 or YCoCg-DXT5 blocks. Results and refusals as the
// functions of automation/codecs/DdsTexture.h say.
TESSALY_AUTOMATION_API int32_t AutoDdsCompress(const uint8_t* picture, int32_t stride, int32_t pictureSize,
                                               int32_t width, int32_t height, bool alpha, uint8_t* output,
                                               int32_t outputSize, int32_t textureWidth, int32_t textureHeight,
                                               bool dxt5, bool premultiplied);
TESSALY_AUTOMATION_API int32_t AutoYCoCgCompress(const uint8_t* picture, int32_t stride, int32_t pictureSize,
                                                 int32_t width, int32_t height, bool alpha, uint8_t* output,
                                                 int32_t outputSize, int32_t textureWidth, int32_t textureHeight,
                                                 bool dxt5, bool premultiplied);
TESSALY_AUTOMATION_API int32_t AutoDdsUncompress(const uint8_t* texture, int32_t textureSize, uint8_t* output,
                                                 int32_t outputSize, bool alpha);
TESSALY_AUTOMATION_API int32_t AutoYCoCgUncompress(const uint8_t* texture, int32_t textureSize, uint8_t* output,
                                                   int32_t outputSize, bool alpha);
TESSALY_AUTOMATION_API int32_t AutoDdsGetCompressedDataSize(int32_t* width, int32_t* height, bool dxt5);
TESSALY_AUTOMATION_API int32_t AutoDdsGetUncompressedDataSize(const uint8_t* texture, int32_t textureSize,
                                                              int32_t* width, int32_t* height, bool alpha);

// TsyBmap bitmaps (automation/codecs/TsyBmap.h).
TESSALY_AUTOMATION_API int32_t AutoDdsBuildTsyBmap(const uint8_t* picture, int32_t stride, int32_t pictureSize,
                                                   bool alpha, uint8_t* output, int32_t outputSize, int32_t width,
                                                   int32_t height);
TESSALY_AUTOMATION_API int32_t AutoDdsGetTsyBmapDataSize(int32_t width, int32_t height);
TESSALY_AUTOMATION_API int32_t AutoDdsGetUncompressedDataSizeFromTsyBmap(const uint8_t* bitmap, int32_t bitmapSize,
                                                                         int32_t* width, int32_t* height, bool unused);
TESSALY_AUTOMATION_API int32_t AutoDdsReadTsyBmap(const uint8_t* bitmap, int32_t bitmapSize, uint8_t* output,
                                                  int32_t stride, int32_t outputSize, bool alpha, int32_t width,
                                                  int32_t height);

// Snapped data (automation/codecs/SnappedData.h).
TESSALY_AUTOMATION_API int32_t AutoSnpGetSnappedDataSize(int32_t length);
TESSALY_AUTOMATION_API int32_t AutoSnpSnap(const uint8_t* data, int32_t length, uint8_t formatCode, int32_t first,
                                           int32_t second, uint8_t* output, int32_t outputSize, int32_t* written);
TESSALY_AUTOMATION_API int32_t AutoSnpAnalyzeSnappedData(const uint8_t* data, int32_t size, uint8_t* formatCode,
                                                         int32_t* first, int32_t* second, int32_t* unpackedLength);
TESSALY_AUTOMATION_API int32_t AutoSnpUnsnap(const uint8_t* data, int32_t size, uint8_t* output, int32_t outputSize);

// PNG decoding (automation/codecs/PngReader.h).
TESSALY_AUTOMATION_API int32_t AutoPngUncompress(const uint8_t* data, int32_t size, uint8_t* output, int32_t outputSize,
                                                 bool alpha, int32_t width, int32_t height);

// Time conversion, with no output object.
/// Splits `time` (100-ns units) into hours, minutes, seconds (truncated towards zero, each with
/// the sign of the time) and the frame of the second's fraction at `fps` (0 for fps 0); false,
/// writing nothing, when an out pointer is null.
TESSALY_AUTOMATION_API bool GetHoursMinutesSecondsFramesFromHiResTime(int64_t time, int32_t fps, int32_t* hours,
                                                                      int32_t* minutes, int32_t* seconds,
                                                                      int32_t* frames);
/// The same with the fraction as milliseconds.
TESSALY_AUTOMATION_API bool GetHoursMinutesSecondsMsFromHiResTime(int64_t time, int32_t* hours, int32_t* minutes,
                                                                  int32_t* seconds, int32_t* milliseconds);
