/*
 * Records uploads as they happen and later turns a device log into a script of commands that can
 * be played again. During a run, an upload is timed, its payload is saved and a JSON object
 * describing it is logged. The conversion then reads the log line by line into a builder, which
 * holds the upload details by token until a request names that token, and writes a pause, the
 * upload and the request in that order. Log order therefore matters: upload details must precede
 * the request that uses them, or the request is written without its upload.
 */
#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"

#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"

#include "Common/JsonCompat.h"
#include "Common/RunCatch.h"
#include "Common/Utf.h"
#include "Devices/DeviceDiagnostics.h"
#include <clocale>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <locale.h>
#include <map>
#include <set>
#include <stdexcept>
#include <time.h>
#include <utility>
#include <vector>

namespace Halvane::K7QScript {

namespace {

// Written by logUploadDetails and searched for by the conversion, so changing it makes logs
// already written lose their uploads.
constexpr const char* kUploadDetails = "File upload details: ";
constexpr const char* kSendMarker = "sendMsg--->";
constexpr std::int64_t kTicksPerSecond = 10000000;  // times count in 100-nanosecond units
constexpr std::int64_t kTicksPerMs = 10000;

Json::Value parseJson(const std::string& text) {
    Json::Value value;
    if (!Common::JsonCompat::parse(text, value))
        throw std::runtime_error("json parsing error: " + text);
    return value;
}

// The date and time of the device log's layout ("2026-Dec-19 14:03:07"), read as local time in
// the C locale, whatever the process's locale is.
std::int64_t parseTimestamp(const std::string& text) {
    // Made once and kept for the life of the process. If it cannot be made, each parse ends in the
    // error below.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::tm parts{};
    const char* end = cLocale ? strptime_l(text.c_str(), "%Y-%b-%d %H:%M:%S", &parts, cLocale) : nullptr;
    // The whole text must be used up, so a stamp with a fraction such as "14:03:07.250" is
    // refused.
    if (!end || *end != '\0')
        throw std::runtime_error("timestamp parsing error: " + text);
    // Lets mktime work out whether summer time applies; a fixed 0 would shift summer stamps by an
    // hour.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1))
        throw std::runtime_error("timestamp parsing error: " + text);
    return static_cast<std::int64_t>(seconds) * kTicksPerSecond;
}

// One line of the device log: its time stamp, the projector's address of the connection's
// prefix, and the request it sent (null when it sent none).
struct DeviceLogLine {
    std::string timestamp;
    std::string host;
    std::string requestText;
    Json::Value request;
};

// Pieces that are not found stay empty or null instead of raising; only a broken JSON text raises.
// The conversion takes a request only from a line that has all three of stamp, host and request.
DeviceLogLine parseDeviceLogLine(const std::string& line) {
    DeviceLogLine parsed;
    const size_t firstSpace = line.find(' ');
    if (firstSpace == std::string::npos)
        return parsed;
    // The stamp itself contains a space, so it runs to the second one: "2026-Dec-19 14:03:07 rest"
    // gives "2026-Dec-19 14:03:07".
    parsed.timestamp = line.substr(0, line.find(' ', firstSpace + 1));
    const size_t firstBracket = line.find('[');
    const size_t secondBracket = firstBracket == std::string::npos ? firstBracket : line.find('[', firstBracket + 1);
    if (secondBracket != std::string::npos) {
        const size_t close = line.find(']', secondBracket + 1);
        const std::string location =
            line.substr(secondBracket + 1, close == std::string::npos ? std::string::npos : close - secondBracket - 1);
        // The port is cut off, so "projector:3003" gives "projector"; without a colon the whole
        // text is the host.
        parsed.host = location.substr(0, location.find(':'));
    }
    const size_t marker = line.find(kSendMarker);
    if (marker != std::string::npos) {
        const size_t start = marker + std::char_traits<char>::length(kSendMarker);
        // The request ends at the last brace of the line, so text logged after the JSON does not
        // reach the parser.
        const size_t last = line.rfind('}');
        if (last != std::string::npos && last >= start) {
            parsed.requestText = line.substr(start, last - start + 1);
            parsed.request = parseJson(parsed.requestText);
        }
    }
    return parsed;
}

// Refuses, naming the line, upload details whose commands playback could not carry out: every
// member it reads as text must be JSON text, the host and the payload's path must not be empty,
// and the time the upload took must be a whole number.
void checkUploadDetails(const Json::Value& object, const std::string& line) {
    if (!object.isObject())
        throw std::runtime_error("Upload details that are no JSON object: " + line);
    // A missing member reads as null, so it fails this test just as a number would.
    for (const char* member :
         {"ipAddress", "remotePath", "remoteFileType", "remoteFileExtension", "uploadId", "localPath"}) {
        if (!object[member].isString())
            throw std::runtime_error(std::string("Upload details without a text \"") + member + "\": " + line);
    }
    for (const char* member : {"ipAddress", "localPath"}) {
        if (object[member].asString().empty())
            throw std::runtime_error(std::string("Upload details with an empty \"") + member + "\": " + line);
    }
    if (!object["elapsedMs"].isInt64())
        throw std::runtime_error("Upload details without a whole number \"elapsedMs\": " + line);
}

// The script as the log is read: the uploads seen so far, the commands and what was taken.
class ScriptBuilder {
public:
    void addUpload(const Json::Value& object, const std::string& line) {
        checkUploadDetails(object, line);
        // Details that repeat a token replace the earlier ones, for the requests that follow.
        m_uploads[object["uploadId"].asString()] = object;
    }

    // Appends up to three commands for one request: pause, upload, request. The checks and lookups
    // that can refuse the line come before the first append, so a refused line leaves no partial
    // group in the script.
    void addRequest(const DeviceLogLine& line, const std::string& text) {
        // Request ids start from 1 on every connection and again after a reconnect: a request
        // is known by its projector and its text, not by its id alone.
        const auto key = std::make_pair(line.host, line.requestText);
        // A repeated request leaves m_previous alone, so the time it took up still counts towards
        // the next pause.
        if (m_seen.count(key))
            return;
        (void)Common::JsonCompat::asIntOrRuntimeError(Common::JsonCompat::member(line.request, "id"));
        // Playback sends the method again as it stands.
        if (!Common::JsonCompat::member(line.request, "method").isString())
            throw std::runtime_error("A request without a text \"method\": " + text);
        // Many requests share a second; the time zone lookup of each parse costs more than the rest.
        if (line.timestamp != m_lastTimestamp) {
            // The time is set before the stamp: if the parse raises, the old pair still belongs
            // together.
            m_lastTime = parseTimestamp(line.timestamp);
            m_lastTimestamp = line.timestamp;
        }
        const std::int64_t t = m_lastTime;
        // The first request sets the start of the clock, so a script never opens with a pause.
        if (m_commands.empty())
            m_previous = t;

        const Json::Value* upload = nullptr;
        const std::string reference = uploadReference(line.request);
        // "geometry:save" gets no upload of its own here, but playback still replaces its token if
        // an earlier upload supplied a new one.
        if (!reference.empty() && Common::JsonCompat::member(line.request, "method").asString() != "geometry:save") {
            const auto found = m_uploads.find(reference);
            if (found != m_uploads.end())
                upload = &found->second;
        }
        const std::int64_t elapsed = upload ? (*upload)["elapsedMs"].asInt64() : 0;
        // The upload's own duration is taken off because playback spends that time uploading
        // again. Requests 5 s apart are 50000000 ticks, or 5000 ms; with an upload of 1200 ms the
        // pause is 3800 ms. A result of zero or less, as when the log's clock steps back, gives no
        // pause.
        const std::int64_t gap = (t - m_previous) / kTicksPerMs - elapsed;
        if (gap > 0) {
            Json::Value sleep(Json::objectValue);
            sleep["cmd"] = "sleep";
            sleep["host"] = line.host;
            sleep["valueMs"] = static_cast<Json::Int64>(gap);
            m_commands.push_back(std::move(sleep));
        }
        if (upload) {
            Json::Value post(Json::objectValue);
            post["cmd"] = "http-post";
            // Playback filters commands by "host" and accepts an upload only for the host it plays
            // to, so this must be the upload's own address.
            post["host"] = (*upload)["ipAddress"];
            post["details"] = *upload;
            m_commands.push_back(std::move(post));
        }
        Json::Value send(Json::objectValue);
        send["cmd"] = "send-k7q";
        send["host"] = line.host;
        send["object"] = line.request;
        m_commands.push_back(std::move(send));
        // Marked only once its commands are in, so a request that was refused is tried again if
        // the log repeats it.
        m_seen.insert(key);
        m_previous = t;
    }

    // The script's text, once: the styled form of {"k7q-script": [...]} (null without commands) and a line end.
    std::string text() {
        // Stays null when there are no commands, and is then written as JSON null.
        Json::Value root;
        if (!m_commands.empty()) {
            Json::Value& list = root["k7q-script"] = Json::Value(Json::arrayValue);
            for (auto& command : m_commands)
                list.append(std::move(command));
            m_commands.clear();
        }
        Json::StyledWriter writer;
        return writer.write(root) + "\n";
    }

private:
    // Time of the last request taken, in ticks; the next pause is measured from it.
    std::int64_t m_previous = 0;
    std::string m_lastTimestamp;  // the last time stamp that parsed, and its time
    std::int64_t m_lastTime = 0;
    std::map<std::string, Json::Value> m_uploads;
    std::vector<Json::Value> m_commands;
    std::set<std::pair<std::string, std::string>> m_seen;
};

}  // namespace

// With host "service/projectorId/ab12", token "t7" and extension ".png" the name is "ab12.t7.png".
// No dot is added before the extension.
std::string getOutputFilename(const Device::UploadInfo& info, const FileUploadId& id) {
    std::string name = info.host;
    const std::string projectorId = "projectorId/";
    const size_t at = name.find(projectorId);
    if (at != std::string::npos)
        name = name.substr(at + projectorId.size());
    return name + "." + id.value() + info.remoteFileExtension;
}

// The member names are a contract with checkUploadDetails and with playback, which read them back
// from the log and the script. "elapsedMs" serves the conversion, for shortening pauses.
Json::Value createUploadObject(const Device::UploadInfo& info, const FileUploadId& id,
                               const std::filesystem::path& localPath, const std::chrono::milliseconds& elapsed) {
    Json::Value object(Json::objectValue);
    object["ipAddress"] = info.host;
    object["remotePath"] = info.remotePath;
    object["remoteFileType"] = info.remoteFileType;
    object["remoteFileExtension"] = info.remoteFileExtension;
    object["uploadId"] = id.value();
    object["url"] = info.absRemotePath();
    object["localPath"] = localPath.u8string();
    object["elapsedMs"] = static_cast<Json::Int64>(elapsed.count());
    return object;
}

// The object has to stay on one line, since the conversion reads the log by lines and parses all
// that follows the prefix.
void logUploadDetails(log4cxx::LoggerPtr logger, const Json::Value& object) {
    if (logger && logger->isInfoEnabled())
        LOG4CXX_INFO(logger, kUploadDetails + Common::JsonCompat::writeCompactLine(object));
}

bool isRecording(const log4cxx::LoggerPtr& logger) {
    return (logger && logger->isTraceEnabled()) || OmbrinSettings::writeK7Qscript.value();
}

// The payload is saved first because the logged object carries the path of the saved file, which
// playback opens.
void recordUpload(const log4cxx::LoggerPtr& logger, const Device::UploadInfo& info, const FileUploadId& id,
                  const void* data, std::size_t size, std::chrono::milliseconds elapsed) {
    if (!isRecording(logger))
        return;
    const std::string name = getOutputFilename(info, id);
    const std::wstring saved =
        Halvane::DeviceDiagnostics::writeTimestampedDiagnosticsDataFile(Common::utf8ToWide(name), data, size);
    const Json::Value object = createUploadObject(info, id, std::filesystem::path(Common::wideToUtf8(saved)), elapsed);
    logUploadDetails(logger, object);
}

// The clock stops before recording, so saving the payload is not counted as upload time. A failed
// upload raises before recordUpload and leaves no record.
FileUploadId uploadAndRecord(const Device::UploadInfo& info, const void* data, std::size_t size,
                             log4cxx::LoggerPtr logger) {
    const auto start = std::chrono::steady_clock::now();
    FileUploadId id = CurlFunctions::uploadData(info, data, size, logger);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    recordUpload(logger, info, id, data, size, elapsed);
    return id;
}

// Used by both the conversion and playback, so they agree on which requests carry a token. The
// method is checked first, as "srcName" in another method's params is not taken for an upload.
std::string uploadReference(const Json::Value& request) {
    static const std::set<std::string> namingMethods = {"geometry:show", "geometry:save", "geometry:showSave",
                                                        "testPattern:display"};
    const Json::Value& method = Common::JsonCompat::member(request, "method");
    if (!method.isString() || !namingMethods.count(method.asString()))
        return std::string();
    const Json::Value& params = Common::JsonCompat::member(request, "params");
    if (!Common::JsonCompat::hasMember(params, "srcName"))
        return std::string();
    return params["srcName"].asString();
}

void createFromQuillonDiagnosticsFolder(const std::filesystem::path& scriptFile,
                                        const std::filesystem::path& diagnosticsFolder) {
    const std::filesystem::path logFile = diagnosticsFolder / "logs" / "DEVICE.log";
    if (!std::filesystem::exists(logFile))
        throw std::runtime_error("Invalid path: " + logFile.u8string());
    std::ifstream log(logFile, std::ios::binary);
    if (!log)
        throw std::runtime_error("Can't open for reading: " + logFile.u8string());

    ScriptBuilder builder;
    std::string line;
    while (std::getline(log, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Each line runs on its own, so an exception from one drops that line and the reading goes
        // on.
        RunCatch::run([&] {
            const size_t details = line.find(kUploadDetails);
            if (details != std::string::npos)
                builder.addUpload(parseJson(line.substr(details + std::char_traits<char>::length(kUploadDetails))),
                                  line);
            const DeviceLogLine parsed = parseDeviceLogLine(line);
            if (!parsed.timestamp.empty() && !parsed.host.empty() && !parsed.request.isNull())
                builder.addRequest(parsed, line);
        });
    }

    const std::string text = builder.text();
    // Opened only after the whole log has been read, so a missing or unreadable log leaves an
    // existing script as it was.
    std::ofstream script(scriptFile, std::ios::binary | std::ios::trunc);
    if (!script)
        throw std::runtime_error("Can't open for writing: " + scriptFile.u8string());
    script.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Pushes the buffered text out while a failure can still be reported; the stream's destructor
    // would hide it.
    if (!script.flush())
        throw std::runtime_error("Can't open for writing: " + scriptFile.u8string());
}

}  // namespace Halvane::K7QScript
