#pragma once

#include "DeviceManager/Ombrin/transfer/UploadInfo.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

// The device-traffic script: what the plug-in sent to its projectors, written so that it can be
// played again without the application. Uploads are recorded beside the device log as they
// happen; the conversion reads a diagnostics folder's DEVICE.log afterwards and writes the
// script: {"k7q-script": [...]} of "sleep" (host, valueMs), "http-post" (host, details) and
// "send-k7q" (host, object) commands. Every function runs on its caller's thread and keeps no
// state between calls.
namespace Halvane::K7QScript {

/// The name the payload of an upload is saved under: the host (for a web-service projector the
/// text after "projectorId/"), ".", the token and the extension as it stands.
std::string getOutputFilename(const Device::UploadInfo& info, const FileUploadId& id);

/// The upload object: "ipAddress", "remotePath", "remoteFileType", "remoteFileExtension",
/// "uploadId", "url", "localPath" (UTF-8) and "elapsedMs" (64-bit).
Json::Value createUploadObject(const Device::UploadInfo& info, const FileUploadId& id,
                               const std::filesystem::path& localPath, const std::chrono::milliseconds& elapsed);

/// INFO "File upload details: " and the object's compact line, when INFO is on for `logger`.
void logUploadDetails(log4cxx::LoggerPtr logger, const Json::Value& object);

/// Whether uploads through `logger` are recorded: TRACE on for it, or "writeK7Qscript" on.
bool isRecording(const log4cxx::LoggerPtr& logger);

/// Records an upload that took `elapsed` and answered `id`, when isRecording: saves the payload
/// as a time-stamped file of the diagnostics folder and logs its upload object.
void recordUpload(const log4cxx::LoggerPtr& logger, const Device::UploadInfo& info, const FileUploadId& id,
                  const void* data, std::size_t size, std::chrono::milliseconds elapsed);

/// CurlFunctions::uploadData, timed and recorded (recordUpload); its exceptions pass through.
FileUploadId uploadAndRecord(const Device::UploadInfo& info, const void* data, std::size_t size,
                             log4cxx::LoggerPtr logger);

/// The upload a request names: "srcName" of the params of "geometry:show", "geometry:save",
/// "geometry:showSave" and "testPattern:display"; "" for every other request.
std::string uploadReference(const Json::Value& request);

/// Reads "<diagnosticsFolder>/logs/DEVICE.log" and writes the script of its requests and
/// uploads to `scriptFile` (JSON null when there is none). A missing log raises
/// std::runtime_error "Invalid path: <path>", an unreadable one "Can't open for reading: <path>",
/// an unwritable script "Can't open for writing: <path>". A line that cannot be read (bad JSON,
/// a time that does not parse) goes to the RunCatch handlers and is skipped, and so does, with
/// the line in its message, one that playback could not carry out: upload details without the
/// texts it reads (an empty "ipAddress" or "localPath" too) or a whole number "elapsedMs", and a
/// request without a text "method".
void createFromQuillonDiagnosticsFolder(const std::filesystem::path& scriptFile,
                                        const std::filesystem::path& diagnosticsFolder);

}  // namespace Halvane::K7QScript
