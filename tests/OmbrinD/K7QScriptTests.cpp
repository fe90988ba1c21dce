// The device-traffic script: uploads recorded beside the device log, the conversion of hand-made
// DEVICE.log files into scripts, and their playback against the fake projector on loopback.
#include "DeviceManager/Ombrin/script/K7QScriptPlayer.h"
#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"

#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "Communicator/DeviceException.h"
#include "DeviceFixtures.h"
#include "Devices/DeviceDiagnostics.h"
#include "FakeJsonRpcProjector.h"
#include "LogCapture.h"
#include "TestSettings.h"
#include "Testing/FakeDiagnostics.h"
#include "FileBytes.h"
#include <gtest/gtest.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Halvane::FileUploadId;
using Halvane::Device::UploadInfo;
namespace K7Q = Halvane::K7QScript;

using PlyraTest::readFile;
using PlyraTest::writeFile;

namespace {

UploadInfo uploadTo(const std::string& host, const std::string& extension = "K7VB") {
    UploadInfo info;
    info.host = host;
    info.remotePath = "cgi-bin/upload";
    info.remoteFileType = "blendW";
    info.remoteFileExtension = extension;
    return info;
}

Json::Value json(const std::string& text) {
    Json::Value value;
    if (!Common::JsonCompat::parse(text, value))
        throw std::runtime_error("test JSON does not parse: " + text);
    return value;
}

// A folder of its own for each test, removed with it.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = fs::temp_directory_path() / ("plyra-k7q-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string what(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing raised";
    return std::string();
}

// ---- device logs as the diagnostics service writes them --------------------------------------

// A request line of a JSON-RPC connection to `location` ("192.0.2.10:3003").
std::string requestLine(const std::string& time, const std::string& location, const std::string& request) {
    return "2026-Dec-19 " + time + "  [ 412] DEBUG  DeviceManager.Jaydev.JsonConnection - [" + location +
           "]sendMsg--->" + request;
}

std::string request(int id, const std::string& method, const std::string& params = "[\"\"]") {
    return "{\"id\":" + std::to_string(id) + ",\"jsonrpc\":\"2.0\",\"method\":\"" + method + "\",\"params\":" + params +
           "}";
}

// An upload-details line, with the empty line that the compact text's own line end leaves.
std::string detailsLine(const std::string& time, const std::string& host, const std::string& id, long long elapsed,
                        const std::string& localPath = "/data/payload") {
    const std::string object = "{\"elapsedMs\":" + std::to_string(elapsed) + ",\"ipAddress\":\"" + host +
                               "\",\"localPath\":\"" + localPath +
                               "\",\"remoteFileExtension\":\".K7VB\",\"remoteFileType\":\"blendW\","
                               "\"remotePath\":\"/cgi-bin/upload\",\"uploadId\":\"" +
                               id + "\",\"url\":\"" + host + "/cgi-bin/upload\"}";
    return "2026-Dec-19 " + time +
           "  [ 412] INFO   DeviceManager.OmbrinD.OmbrinBlend - File upload details: " + object + "\n";
}

// The diagnostics folder of a session whose DEVICE.log holds `lines`.
fs::path diagnosticsWithLog(const fs::path& root, const std::vector<std::string>& lines,
                            const std::string& lineEnd = "\n") {
    const fs::path folder = root / "session";
    fs::create_directories(folder / "logs");
    std::string text;
    for (const auto& line : lines)
        text += line + lineEnd;
    writeFile(folder / "logs" / "DEVICE.log", text);
    return folder;
}

// A script's commands in short: "sleep <host> <ms>", "http-post <host> <uploadId>",
// "send-k7q <host> <method> <id>".
std::vector<std::string> commandsOf(const Json::Value& script) {
    std::vector<std::string> shown;
    for (const auto& command : script["k7q-script"]) {
        const std::string cmd = command["cmd"].asString();
        std::string text = cmd + " " + command["host"].asString() + " ";
        if (cmd == "sleep")
            text += std::to_string(command["valueMs"].asInt64());
        else if (cmd == "http-post")
            text += command["details"]["uploadId"].asString();
        else
            text += command["object"]["method"].asString() + " " + std::to_string(command["object"]["id"].asInt());
        shown.push_back(text);
    }
    return shown;
}

std::vector<std::string> convert(const fs::path& root, const std::vector<std::string>& lines) {
    const fs::path script = root / "script.json";
    K7Q::createFromQuillonDiagnosticsFolder(script, diagnosticsWithLog(root, lines));
    return commandsOf(json(readFile(script)));
}

}  // namespace

// ---- recording ---------------------------------------------------------------------------------

struct OutputNameCase {
    const char *host, *id, *extension, *name;
};

TEST(K7QScriptRecording, NamesThePayloadAfterHostTokenAndExtension) {
    const OutputNameCase cases[] = {
        {"192.0.2.10", "abc", ".K7VB", "192.0.2.10.abc.K7VB"},
        {"192.0.2.10", "abc", "K7VB", "192.0.2.10.abcK7VB"},
        {"qxr.example/sceneId/S1/projectorId/P7", "abc", ".PNG", "P7.abc.PNG"},
        {"a/projectorId/P7/projectorId/P8", "t", ".PNG", "P7/projectorId/P8.t.PNG"},
        {"", "", "", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(K7Q::getOutputFilename(uploadTo(c.host, c.extension), FileUploadId(c.id)), c.name);
    }
}

TEST(K7QScriptRecording, TheUploadObjectHoldsEveryMemberWithA64BitElapsedTime) {
    const Json::Value object = K7Q::createUploadObject(uploadTo("192.0.2.10"), FileUploadId("abc"),
                                                       fs::u8path(u8"/data/Ma\u00dfe/192.0.2.10.abcK7VB"),
                                                       std::chrono::milliseconds(5000000000LL));
    EXPECT_EQ(Common::JsonCompat::write(object),
              "{\"elapsedMs\":5000000000,\"ipAddress\":\"192.0.2.10\",\"localPath\":\"/data/Ma\xc3\x9f"
              "e/192.0.2.10.abcK7VB\",\"remoteFileExtension\":\"K7VB\",\"remoteFileType\":\"blendW\","
              "\"remotePath\":\"cgi-bin/upload\",\"uploadId\":\"abc\",\"url\":\"192.0.2.10/cgi-bin/upload\"}");
    EXPECT_TRUE(object["elapsedMs"].isInt64());
}

struct RecordingCase {
    const char* name;
    bool setting;
    const log4cxx::LevelPtr level;
    bool saved;
    bool logged;
};

// An upload is recorded when its logger traces or "writeK7Qscript" is on; its details are
// logged when INFO is on as well.
TEST(K7QScriptRecording, AnUploadLeavesItsPayloadAndItsDetailsLine) {
    const RecordingCase cases[] = {
        {"neither", false, log4cxx::Level::getInfo(), false, false},
        {"setting on", true, log4cxx::Level::getInfo(), true, true},
        {"tracing", false, log4cxx::Level::getTrace(), true, true},
        {"setting on, warnings only", true, log4cxx::Level::getWarn(), true, false},
    };
    const std::string payload("K7VB\0\x01\xff", 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto diagnostics = std::make_shared<PlatformTesting::FakeDiagnostics>();
        Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(diagnostics);
        OmbrinTest::TestSettings settings;
        settings.set("writeK7Qscript", c.setting ? 1 : 0);
        PlyraTest::LogCapture capture("OmbrinTest.K7Q");
        const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("OmbrinTest.K7Q.Blend");
        logger->setLevel(c.level);

        K7Q::recordUpload(logger, uploadTo("192.0.2.10", ".K7VB"), FileUploadId("abc"), payload.data(), payload.size(),
                          std::chrono::milliseconds(400));

        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(diagnostics->dataFolder()))
            files.push_back(entry.path());
        ASSERT_EQ(files.size(), c.saved ? 1u : 0u);
        const auto entries = capture.entries();
        ASSERT_EQ(entries.size(), c.logged ? 1u : 0u);
        if (c.saved) {
            const std::string name = files[0].filename().string();
            EXPECT_EQ(name.substr(name.size() - std::string("_192.0.2.10.abc.K7VB").size()), "_192.0.2.10.abc.K7VB");
            EXPECT_EQ(readFile(files[0]), payload);
        }
        if (c.logged) {
            EXPECT_EQ(entries[0].level, "INFO");
            EXPECT_EQ(entries[0].message,
                      "File upload details: {\"elapsedMs\":400,\"ipAddress\":\"192.0.2.10\",\"localPath\":\"" +
                          files[0].string() +
                          "\",\"remoteFileExtension\":\".K7VB\",\"remoteFileType\":\"blendW\",\"remotePath\":\"cgi-"
                          "bin/upload\",\"uploadId\":\"abc\",\"url\":\"192.0.2.10/cgi-bin/upload\"}\n");
        }
        logger->setLevel(nullptr);
        Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(nullptr);
    }
}

TEST(K7QScriptRecording, UploadAndRecordAnswersTheTokenAndRecordsTheUpload) {
    auto diagnostics = std::make_shared<PlatformTesting::FakeDiagnostics>();
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(diagnostics);
    OmbrinTest::TestSettings settings;
    settings.set("writeK7Qscript", 1);
    PlyraTest::FakeJsonRpcProjector projector;
    PlyraTest::LogCapture capture("OmbrinTest.K7Q");
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("OmbrinTest.K7Q.Warp");
    logger->setLevel(log4cxx::Level::getInfo());
    const std::string payload = "warp bytes";
    const auto id = K7Q::uploadAndRecord(uploadTo("127.0.0.1:" + std::to_string(projector.httpPort())), payload.data(),
                                         payload.size(), logger);
    EXPECT_EQ(id.value(), "1");
    ASSERT_EQ(projector.uploads().size(), 1u);
    EXPECT_EQ(projector.uploads()[0].parts.at(0).content, payload);
    ASSERT_EQ(capture.entries().size(), 1u);
    const std::string message = capture.entries()[0].message;
    ASSERT_EQ(message.rfind("File upload details: ", 0), 0u);
    const Json::Value object = json(message.substr(std::string("File upload details: ").size()));
    EXPECT_EQ(object["uploadId"].asString(), "1");
    EXPECT_EQ(readFile(fs::u8path(object["localPath"].asString())), payload);
    EXPECT_GE(object["elapsedMs"].asInt64(), 0);
    logger->setLevel(nullptr);
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(nullptr);
}

TEST(K7QScriptRecording, TheUploadReferenceIsTheSrcNameOfTheFourShowingMethods) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"method\":\"geometry:show\",\"params\":{\"srcName\":\"a\"}}", "a"},
        {"{\"method\":\"geometry:save\",\"params\":{\"srcName\":\"b\"}}", "b"},
        {"{\"method\":\"geometry:showSave\",\"params\":{\"srcName\":\"c\",\"slot\":1}}", "c"},
        {"{\"method\":\"testPattern:display\",\"params\":{\"srcName\":\"d\"}}", "d"},
        {"{\"method\":\"sprites:show\",\"params\":{\"srcName\":\"e\"}}", ""},
        {"{\"method\":\"geometry:show\",\"params\":[\"srcName\"]}", ""},
        {"{\"method\":\"geometry:show\"}", ""},
        {"[1,2]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(K7Q::uploadReference(json(c.first)), c.second);
    }
}

// ---- conversion --------------------------------------------------------------------------------

TEST(K7QScriptConversion, WritesTheStyledScriptOfARequest) {
    TempFolder temp;
    const fs::path script = temp.path() / "script.json";
    K7Q::createFromQuillonDiagnosticsFolder(
        script,
        diagnosticsWithLog(temp.path(), {requestLine("10:00:00", "192.0.2.10:3003", request(7, "get", "[\"PWR\"]"))}));
    EXPECT_EQ(readFile(script),
              "{\n"
              "   \"k7q-script\" : [\n"
              "      {\n"
              "         \"cmd\" : \"send-k7q\",\n"
              "         \"host\" : \"192.0.2.10\",\n"
              "         \"object\" : {\n"
              "            \"id\" : 7,\n"
              "            \"jsonrpc\" : \"2.0\",\n"
              "            \"method\" : \"get\",\n"
              "            \"params\" : [ \"PWR\" ]\n"
              "         }\n"
              "      }\n"
              "   ]\n"
              "}\n"
              "\n");
}

struct ConversionCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> commands;
};

TEST(K7QScriptConversion, TurnsRequestsAndUploadsIntoPausesPostsAndSends) {
    const std::string a = "192.0.2.10:3003";
    const std::string b = "192.0.2.11:3003";
    const std::string showSaveU = request(8, "geometry:showSave", "{\"slot\":1,\"srcName\":\"U\"}");
    const ConversionCase cases[] = {
        {"one request", {requestLine("10:00:00", a, request(7, "get"))}, {"send-k7q 192.0.2.10 get 7"}},
        {"pauses of whole seconds",
         {requestLine("10:00:00", a, request(1, "get")), requestLine("10:00:01", a, request(2, "get")),
          requestLine("10:00:03", a, request(3, "get")), requestLine("10:00:03", a, request(4, "set"))},
         {"send-k7q 192.0.2.10 get 1", "sleep 192.0.2.10 1000", "send-k7q 192.0.2.10 get 2", "sleep 192.0.2.10 2000",
          "send-k7q 192.0.2.10 get 3", "send-k7q 192.0.2.10 set 4"}},
        {"an upload's time comes off the pause",
         {requestLine("10:00:00", a, request(7, "get")), detailsLine("10:00:01", "192.0.2.10", "U", 400),
          requestLine("10:00:02", a, showSaveU)},
         {"send-k7q 192.0.2.10 get 7", "sleep 192.0.2.10 1600", "http-post 192.0.2.10 U",
          "send-k7q 192.0.2.10 geometry:showSave 8"}},
        {"a save of an uploaded file posts nothing",
         {requestLine("10:00:00", a, request(7, "get")), detailsLine("10:00:01", "192.0.2.10", "U", 400),
          requestLine("10:00:02", a, request(8, "geometry:save", "{\"srcName\":\"U\"}"))},
         {"send-k7q 192.0.2.10 get 7", "sleep 192.0.2.10 2000", "send-k7q 192.0.2.10 geometry:save 8"}},
        {"an unknown upload posts nothing",
         {detailsLine("10:00:00", "192.0.2.10", "V", 400), requestLine("10:00:02", a, showSaveU)},
         {"send-k7q 192.0.2.10 geometry:showSave 8"}},
        {"details first: no opening pause",
         {detailsLine("09:59:00", "192.0.2.10", "U", 400), requestLine("10:00:00", a, showSaveU)},
         {"http-post 192.0.2.10 U", "send-k7q 192.0.2.10 geometry:showSave 8"}},
        {"the later details of one token win",
         {detailsLine("09:59:00", "192.0.2.10", "U", 400), detailsLine("09:59:01", "192.0.2.10", "U", 3000),
          requestLine("10:00:00", a, request(1, "get")), requestLine("10:00:05", a, showSaveU)},
         {"send-k7q 192.0.2.10 get 1", "sleep 192.0.2.10 2000", "http-post 192.0.2.10 U",
          "send-k7q 192.0.2.10 geometry:showSave 8"}},
        {"one id on two projectors",
         {requestLine("10:00:00", a, request(7, "get")), requestLine("10:00:00", b, request(7, "get"))},
         {"send-k7q 192.0.2.10 get 7", "send-k7q 192.0.2.11 get 7"}},
        {"ids again after a reconnect, a repeated line once",
         {requestLine("10:00:00", a, request(1, "get", "[\"PWR\"]")),
          requestLine("10:00:00", a, request(1, "get", "[\"PWR\"]")),
          requestLine("10:00:00", a, request(1, "get", "[\"SHUTTER\"]"))},
         {"send-k7q 192.0.2.10 get 1", "send-k7q 192.0.2.10 get 1"}},
        {"lines that are no requests",
         {"", "no-space-at-all", "2026-Dec-19 10:00:00",
          "2026-Dec-19 10:00:00  [ 412] DEBUG  X - [192.0.2.10:3003]recv",
          "2026-Dec-19 10:00:00  [ 412] DEBUG  X - sendMsg--->" + request(1, "get", "{}"),
          requestLine("10:00:00", a, "{\"id\":5") + " no brace", requestLine("10:00:01", a, request(2, "get"))},
         {"send-k7q 192.0.2.10 get 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        EXPECT_EQ(convert(temp.path(), c.lines), c.commands);
    }
}

TEST(K7QScriptConversion, ABadLineIsReportedAndTheNextLinesStillCount) {
    TempFolder temp;
    const std::string a = "192.0.2.10:3003";
    PlyraTest::LogCapture reports("Common.RunCatch");
    const auto commands = convert(
        temp.path(), {requestLine("10:00:00", a, request(1, "get")), requestLine("10:00:01", a, "{\"id\" 2}"),
                      "2026-Dec-19 10:00:02  [ 412] INFO   X - File upload details: {\"uploadId\"",
                      "2026-Foo-19 10:00:03  [ 412] DEBUG  X - [192.0.2.10:3003]sendMsg--->" + request(3, "get"),
                      requestLine("10:00:04", a, "{\"id\":\"four\",\"method\":\"get\"}"),
                      requestLine("10:00:05", a, request(5, "get"))});
    EXPECT_EQ(commands, (std::vector<std::string>{"send-k7q 192.0.2.10 get 1", "sleep 192.0.2.10 5000",
                                                  "send-k7q 192.0.2.10 get 5"}));
    const auto messages = reports.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Caught exception: json parsing error: {\"id\" 2}");
    EXPECT_EQ(messages[1], "Caught exception: json parsing error: {\"uploadId\"");
    EXPECT_EQ(messages[2], "Caught exception: timestamp parsing error: 2026-Foo-19 10:00:03");
    EXPECT_EQ(messages[3], "Caught exception: Type is not convertible to int");
}

namespace {

// The text of an upload object as the recorder writes it, with `member` given the JSON text
// `value` (added when missing), or left out when `value` is empty.
std::string uploadObjectWith(const std::string& member, const std::string& value,
                             const std::string& ipAddress = "192.0.2.10",
                             const std::string& localPath = "/data/payload") {
    std::map<std::string, std::string> members = {{"elapsedMs", "400"},
                                                  {"ipAddress", "\"" + ipAddress + "\""},
                                                  {"localPath", "\"" + localPath + "\""},
                                                  {"remoteFileExtension", "\".K7VB\""},
                                                  {"remoteFileType", "\"blendW\""},
                                                  {"remotePath", "\"/cgi-bin/upload\""},
                                                  {"uploadId", "\"5\""},
                                                  {"url", "\"" + ipAddress + "/cgi-bin/upload\""}};
    if (value.empty())
        members.erase(member);
    else
        members[member] = value;
    std::string text = "{";
    for (const auto& m : members)
        text += (text.size() > 1 ? "," : "") + ("\"" + m.first + "\":" + m.second);
    return text + "}";
}

std::string uploadLine(const std::string& time, const std::string& object) {
    return "2026-Dec-19 " + time + "  [ 412] INFO   DeviceManager.OmbrinD.OmbrinBlend - File upload details: " + object;
}

struct RefusedLineCase {
    const char* name;
    std::string object;
    const char* reason;
};

}  // namespace

// Upload details that playback could not use are refused as the log is read, each reported
// with its line; the request that names such an upload goes out as recorded, and a well-formed
// line of the same token still counts.
TEST(K7QScriptConversion, RefusesUploadDetailsThatPlaybackCouldNotUse) {
    const std::string a = "192.0.2.10:3003";
    const std::string showSave5 = request(8, "geometry:showSave", "{\"srcName\":\"5\"}");
    const RefusedLineCase cases[] = {
        {"no ipAddress", uploadObjectWith("ipAddress", ""), "Upload details without a text \"ipAddress\": "},
        {"null ipAddress", uploadObjectWith("ipAddress", "null"), "Upload details without a text \"ipAddress\": "},
        {"numeric ipAddress", uploadObjectWith("ipAddress", "7"), "Upload details without a text \"ipAddress\": "},
        {"empty ipAddress", uploadObjectWith("ipAddress", "\"\""), "Upload details with an empty \"ipAddress\": "},
        {"numeric uploadId", uploadObjectWith("uploadId", "5"), "Upload details without a text \"uploadId\": "},
        {"no uploadId", uploadObjectWith("uploadId", ""), "Upload details without a text \"uploadId\": "},
        {"numeric localPath", uploadObjectWith("localPath", "3"), "Upload details without a text \"localPath\": "},
        {"empty localPath", uploadObjectWith("localPath", "\"\""), "Upload details with an empty \"localPath\": "},
        {"numeric remotePath", uploadObjectWith("remotePath", "1"), "Upload details without a text \"remotePath\": "},
        {"object remoteFileType", uploadObjectWith("remoteFileType", "{}"),
         "Upload details without a text \"remoteFileType\": "},
        {"true remoteFileExtension", uploadObjectWith("remoteFileExtension", "true"),
         "Upload details without a text \"remoteFileExtension\": "},
        {"text elapsedMs", uploadObjectWith("elapsedMs", "\"400\""),
         "Upload details without a whole number \"elapsedMs\": "},
        {"no elapsedMs", uploadObjectWith("elapsedMs", ""), "Upload details without a whole number \"elapsedMs\": "},
        {"fractional elapsedMs", uploadObjectWith("elapsedMs", "400.5"),
         "Upload details without a whole number \"elapsedMs\": "},
        {"an array", "[1]", "Upload details that are no JSON object: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        PlyraTest::LogCapture reports("Common.RunCatch");
        const std::string bad = uploadLine("10:00:01", c.object);
        EXPECT_EQ(convert(temp.path(),
                          {requestLine("10:00:00", a, request(1, "get")), bad, requestLine("10:00:02", a, showSave5)}),
                  (std::vector<std::string>{"send-k7q 192.0.2.10 get 1", "sleep 192.0.2.10 2000",
                                            "send-k7q 192.0.2.10 geometry:showSave 8"}));
        EXPECT_EQ(reports.messages(), (std::vector<std::string>{std::string("Caught exception: ") + c.reason + bad}));
    }

    // A refused line leaves the earlier details of its token as they were.
    TempFolder temp;
    PlyraTest::LogCapture reports("Common.RunCatch");
    EXPECT_EQ(
        convert(temp.path(), {uploadLine("09:59:00", uploadObjectWith("elapsedMs", "300")),
                              uploadLine("09:59:01", uploadObjectWith("ipAddress", "")),
                              requestLine("10:00:00", a, request(1, "get")), requestLine("10:00:02", a, showSave5)}),
        (std::vector<std::string>{"send-k7q 192.0.2.10 get 1", "sleep 192.0.2.10 1700", "http-post 192.0.2.10 5",
                                  "send-k7q 192.0.2.10 geometry:showSave 8"}));
    EXPECT_EQ(reports.messages().size(), 1u);
}

// A request whose method is not text could not be sent again: it is refused with its line.
TEST(K7QScriptConversion, RefusesARequestWithoutATextMethod) {
    TempFolder temp;
    const std::string a = "192.0.2.10:3003";
    PlyraTest::LogCapture reports("Common.RunCatch");
    const std::vector<std::string> bad = {requestLine("10:00:01", a, "{\"id\":2,\"method\":5,\"params\":[\"\"]}"),
                                          requestLine("10:00:01", a, "{\"id\":3,\"params\":[\"\"]}")};
    EXPECT_EQ(
        convert(temp.path(), {requestLine("10:00:00", a, request(1, "get")), bad[0], bad[1],
                              requestLine("10:00:02", a, request(4, "get"))}),
        (std::vector<std::string>{"send-k7q 192.0.2.10 get 1", "sleep 192.0.2.10 2000", "send-k7q 192.0.2.10 get 4"}));
    EXPECT_EQ(reports.messages(),
              (std::vector<std::string>{"Caught exception: A request without a text \"method\": " + bad[0],
                                        "Caught exception: A request without a text \"method\": " + bad[1]}));
}

TEST(K7QScriptConversion, ReadsALogWithCrLfLineEnds) {
    TempFolder temp;
    const fs::path script = temp.path() / "script.json";
    K7Q::createFromQuillonDiagnosticsFolder(
        script, diagnosticsWithLog(temp.path(),
                                   {requestLine("10:00:00", "192.0.2.10:3003", request(1, "get")),
                                    requestLine("10:00:02", "192.0.2.10:3003", request(2, "get"))},
                                   "\r\n"));
    EXPECT_EQ(
        commandsOf(json(readFile(script))),
        (std::vector<std::string>{"send-k7q 192.0.2.10 get 1", "sleep 192.0.2.10 2000", "send-k7q 192.0.2.10 get 2"}));
}

TEST(K7QScriptConversion, ALogWithoutRequestsGivesANullScript) {
    TempFolder temp;
    const fs::path script = temp.path() / "script.json";
    writeFile(script, "an earlier script");
    K7Q::createFromQuillonDiagnosticsFolder(
        script, diagnosticsWithLog(temp.path(), {detailsLine("10:00:00", "192.0.2.10", "U", 400)}));
    EXPECT_EQ(readFile(script), "null\n\n");
}

TEST(K7QScriptConversion, AMissingLogOrAnUnwritableScriptStopsIt) {
    TempFolder temp;
    const fs::path missing = temp.path() / "nowhere";
    EXPECT_EQ(what([&] { K7Q::createFromQuillonDiagnosticsFolder(temp.path() / "s.json", missing); }),
              "Invalid path: " + (missing / "logs" / "DEVICE.log").string());
    EXPECT_FALSE(fs::exists(temp.path() / "s.json"));

    const fs::path folder =
        diagnosticsWithLog(temp.path(), {requestLine("10:00:00", "192.0.2.10:3003", request(1, "get"))});
    const fs::path unwritable = temp.path() / "no-such-folder" / "s.json";
    EXPECT_EQ(what([&] { K7Q::createFromQuillonDiagnosticsFolder(unwritable, folder); }),
              "Can't open for writing: " + unwritable.string());
}

// ---- playback ----------------------------------------------------------------------------------

namespace {

// The fake projector on its own loopback host at the family's port; uploads to that host's
// port 80 reach its HTTP side. Pauses are recorded with the number of requests seen by then.
class Playback {
public:
    explicit Playback(OmbrinTest::Host host)
        : m_host(OmbrinTest::hostAddress(host)), m_projector(m_host, PlyraTest::FakeJsonRpcProjector::kFamilyPort) {
        CurlFunctions::setConnectTo({m_host + ":80:127.0.0.1:" + std::to_string(m_projector.httpPort()),
                                     "192.0.2.10:80:127.0.0.1:" + std::to_string(m_projector.httpPort())});
        m_projector.setResult("get", Json::Value(1));
    }
    ~Playback() { CurlFunctions::setConnectTo({}); }
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    const std::string& host() const { return m_host; }
    PlyraTest::FakeJsonRpcProjector& projector() { return m_projector; }

    void play(const fs::path& script) {
        K7Q::playback(script, m_host, [this](std::chrono::milliseconds ms) {
            m_pauses.push_back(std::to_string(ms.count()) + " after " + std::to_string(m_projector.requests().size()));
        });
    }
    const std::vector<std::string>& pauses() const { return m_pauses; }

    // The methods and "srcName"s of the requests, in order.
    std::vector<std::string> requests() const {
        std::vector<std::string> shown;
        for (const auto& r : m_projector.requests()) {
            const Json::Value value = json(r.text);
            std::string text = value["method"].asString();
            if (value["params"].isObject() && value["params"].isMember("srcName"))
                text += " " + value["params"]["srcName"].asString();
            shown.push_back(text);
        }
        return shown;
    }

private:
    std::string m_host;
    PlyraTest::FakeJsonRpcProjector m_projector;
    std::vector<std::string> m_pauses;
};

std::string sendCommand(const std::string& host, const std::string& method, const std::string& params) {
    return "{\"cmd\":\"send-k7q\",\"host\":\"" + host + "\",\"object\":{\"id\":99,\"jsonrpc\":\"2.0\",\"method\":\"" +
           method + "\",\"params\":" + params + "}}";
}

std::string sleepCommand(const std::string& host, long long ms) {
    return "{\"cmd\":\"sleep\",\"host\":\"" + host + "\",\"valueMs\":" + std::to_string(ms) + "}";
}

std::string postCommand(const std::string& host, const std::string& ipAddress, const std::string& uploadId,
                        const fs::path& localPath) {
    return "{\"cmd\":\"http-post\",\"host\":\"" + host + "\",\"details\":{\"elapsedMs\":10,\"ipAddress\":\"" +
           ipAddress + "\",\"localPath\":\"" + localPath.u8string() +
           "\",\"remoteFileExtension\":\".K7VB\",\"remoteFileType\":\"blendW\",\"remotePath\":\"/cgi-bin/upload\","
           "\"uploadId\":\"" +
           uploadId + "\",\"url\":\"x\"}}";
}

fs::path scriptOf(const fs::path& folder, const std::vector<std::string>& commands) {
    std::string text = "{\n\"k7q-script\": [\n";
    for (size_t i = 0; i < commands.size(); ++i)
        text += commands[i] + (i + 1 < commands.size() ? ",\n" : "\n");
    text += "]\n}\n";
    const fs::path path = folder / "script.json";
    writeFile(path, text);
    return path;
}

}  // namespace

TEST(K7QScriptPlayback, RunsOnlyThePlaybackHostsCommandsInOrder) {
    TempFolder temp;
    Playback run(OmbrinTest::kScriptPlaybackOrder);
    const std::string me = run.host();
    const std::string other = "192.0.2.10";
    const fs::path payload = temp.path() / "payload";
    writeFile(payload, "other projector's payload");
    run.play(
        scriptOf(temp.path(), {sleepCommand(me, 250), sendCommand(me, "get", "[\"PWR\"]"), sleepCommand(other, 999),
                               sendCommand(other, "set", "[\"PWR\",0]"), postCommand(other, other, "U", payload),
                               sendCommand(me, "testPattern:display", "{\"srcName\":\"U1\"}"), sleepCommand(me, 0),
                               sleepCommand(me, -5), sleepCommand(me, 40), sendCommand(me, "get", "[\"SHUTTER\"]")}));
    EXPECT_EQ(run.requests(), (std::vector<std::string>{"get", "testPattern:display U1", "get"}));
    EXPECT_EQ(run.pauses(), (std::vector<std::string>{"250 after 0", "40 after 2"}));
    EXPECT_TRUE(run.projector().uploads().empty());
    // The interpreter numbers its own requests: the recorded id 99 is not sent again.
    for (const auto& r : run.projector().requests())
        EXPECT_NE(json(r.text)["id"].asInt(), 99);
}

TEST(K7QScriptPlayback, RequestsNameTheTokensOfTheRepeatedUploads) {
    TempFolder temp;
    Playback run(OmbrinTest::kScriptPlaybackUploads);
    const std::string me = run.host();
    const fs::path first = temp.path() / "first.K7VB";
    const fs::path second = temp.path() / "second.K7VB";
    writeFile(first, std::string("first\0payload", 13));
    writeFile(second, "second payload");
    run.play(scriptOf(temp.path(),
                      {postCommand(me, me, "old", first), sendCommand(me, "geometry:showSave", "{\"srcName\":\"old\"}"),
                       postCommand(me, me, "old", second), sendCommand(me, "geometry:show", "{\"srcName\":\"old\"}"),
                       sendCommand(me, "testPattern:display", "{\"srcName\":\"never\"}"),
                       sendCommand(me, "sprites:show", "{\"srcName\":\"old\"}")}));
    EXPECT_EQ(run.requests(), (std::vector<std::string>{"geometry:showSave 1", "geometry:show 2",
                                                        "testPattern:display never", "sprites:show old"}));
    const auto uploads = run.projector().uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].path, "/cgi-bin/upload");
    EXPECT_EQ(uploads[0].headers.at("host"), me);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].fileName, "blendW.K7VB");
    EXPECT_EQ(uploads[0].parts[0].content, std::string("first\0payload", 13));
    ASSERT_EQ(uploads[1].parts.size(), 1u);
    EXPECT_EQ(uploads[1].parts[0].content, "second payload");
}

// A log converted and played again: the upload goes up afresh and its request names the new token.
TEST(K7QScriptPlayback, AConvertedLogPlaysBackAgainstItsProjector) {
    TempFolder temp;
    Playback run(OmbrinTest::kScriptPlaybackConverted);
    run.projector().setHttpReply("/cgi-bin/upload", "{\"token\":\"fresh\"}");
    const std::string me = run.host();
    const fs::path payload = temp.path() / "payload.K7VB";
    writeFile(payload, "blend bytes");
    const fs::path script = temp.path() / "converted.json";
    K7Q::createFromQuillonDiagnosticsFolder(
        script, diagnosticsWithLog(
                    temp.path(),
                    {requestLine("10:00:00", me + ":3003", request(1, "get")),
                     detailsLine("10:00:01", me, "rec", 300, payload.u8string()),
                     requestLine("10:00:02", me + ":3003", request(2, "geometry:showSave", "{\"srcName\":\"rec\"}"))}));
    run.play(script);
    EXPECT_EQ(run.requests(), (std::vector<std::string>{"get", "geometry:showSave fresh"}));
    EXPECT_EQ(run.pauses(), (std::vector<std::string>{"1700 after 1"}));
    ASSERT_EQ(run.projector().uploads().size(), 1u);
    EXPECT_EQ(run.projector().uploads()[0].parts.at(0).content, "blend bytes");
}

// A log with upload details that playback could not use plays to its end: the refused upload is
// not repeated, and every request goes out.
TEST(K7QScriptPlayback, AConvertedLogWithRefusedDetailsPlaysToItsEnd) {
    TempFolder temp;
    Playback run(OmbrinTest::kScriptPlaybackRefusedLines);
    const std::string me = run.host();
    const fs::path payload = temp.path() / "payload.K7VB";
    writeFile(payload, "blend bytes");
    const fs::path script = temp.path() / "converted.json";
    K7Q::createFromQuillonDiagnosticsFolder(
        script,
        diagnosticsWithLog(
            temp.path(), {requestLine("10:00:00", me + ":3003", request(1, "get")),
                          uploadLine("10:00:01", uploadObjectWith("uploadId", "5", me, payload.u8string())),
                          requestLine("10:00:02", me + ":3003", request(2, "geometry:showSave", "{\"srcName\":\"5\"}")),
                          requestLine("10:00:03", me + ":3003", request(3, "get"))}));
    run.play(script);
    EXPECT_EQ(run.requests(), (std::vector<std::string>{"get", "geometry:showSave 5", "get"}));
    EXPECT_TRUE(run.projector().uploads().empty());
}

TEST(K7QScriptPlayback, StopsAtAnUnknownCommandOrAnUploadToAnotherHost) {
    TempFolder temp;
    Playback run(OmbrinTest::kScriptPlaybackRefusals);
    const std::string me = run.host();
    const fs::path payload = temp.path() / "payload";
    writeFile(payload, "must stay here");

    const fs::path unknown =
        scriptOf(temp.path(), {sendCommand(me, "get", "[\"PWR\"]"), "{\"cmd\":\"reboot\",\"host\":\"" + me + "\"}",
                               sendCommand(me, "get", "[\"SHUTTER\"]")});
    EXPECT_THROW(run.play(unknown), std::out_of_range);
    EXPECT_EQ(run.requests(), (std::vector<std::string>{"get"}));

    const fs::path elsewhere =
        scriptOf(temp.path(), {postCommand(me, "192.0.2.10", "U", payload), sendCommand(me, "get", "[\"PWR\"]")});
    EXPECT_EQ(what([&] { run.play(elsewhere); }), "Upload host 192.0.2.10 is not the playback host " + me);
    EXPECT_TRUE(run.projector().uploads().empty());
    EXPECT_EQ(run.requests().size(), 1u);

    const fs::path wrongType = scriptOf(temp.path(), {"{\"cmd\":\"sleep\",\"host\":\"" + me + "\",\"valueMs\":\"x\"}"});
    EXPECT_THROW(run.play(wrongType), Json::LogicError);

    const fs::path empty = scriptOf(temp.path(), {postCommand(me, me, "U", temp.path() / "missing")});
    try {
        run.play(empty);
        ADD_FAILURE() << "an empty payload was uploaded";
    } catch (const DeviceException& e) {
        EXPECT_EQ(Common::wideToUtf8(e.getMessage()), "Upload failed to " + me + "/cgi-bin/upload for blendW.K7VB");
    }
    EXPECT_TRUE(run.pauses().empty());
}

TEST(K7QScriptPlayback, ReadsScriptsAndHostsFilesOrSaysWhyNot) {
    TempFolder temp;
    const fs::path nullScript = temp.path() / "null.json";
    writeFile(nullScript, "null\n\n");
    EXPECT_NO_THROW(K7Q::playback(nullScript, "127.0.0.1", [](std::chrono::milliseconds) { FAIL(); }));
    const fs::path noCommands = temp.path() / "none.json";
    writeFile(noCommands, "{\"k7q-script\": null}\n");
    EXPECT_NO_THROW(K7Q::playback(noCommands, "127.0.0.1", [](std::chrono::milliseconds) { FAIL(); }));

    const fs::path missing = temp.path() / "missing.json";
    EXPECT_EQ(what([&] { K7Q::playback(missing, "127.0.0.1"); }), "Can't open file for reading: " + missing.string());
    EXPECT_EQ(what([&] { K7Q::readHostsFilterFile(missing); }), "Can't open file for reading: " + missing.string());
    const fs::path broken = temp.path() / "broken.json";
    writeFile(broken, "{\n\"k7q-script\": [\r\n");
    EXPECT_EQ(what([&] { K7Q::playback(broken, "127.0.0.1"); }), "json parsing error: {\"k7q-script\": [");

    const std::pair<const char*, std::vector<std::string>> hostsCases[] = {
        {"[\"a\",\n \"b\"]\n", {"a", "b"}},
        {"[]", {}},
    };
    for (const auto& c : hostsCases) {
        SCOPED_TRACE(c.first);
        const fs::path hosts = temp.path() / "hosts.json";
        writeFile(hosts, c.first);
        EXPECT_EQ(K7Q::readHostsFilterFile(hosts), c.second);
    }
    const fs::path numbers = temp.path() / "numbers.json";
    writeFile(numbers, "[\"a\", 7]");
    EXPECT_EQ(what([&] { K7Q::readHostsFilterFile(numbers); }), "Type is not convertible to string");
}
