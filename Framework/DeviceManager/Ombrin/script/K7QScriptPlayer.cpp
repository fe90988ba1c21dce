#include "DeviceManager/Ombrin/script/K7QScriptPlayer.h"

#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"

#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "Communicator/PosixEthernetCommunicator.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <json/json.h>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

namespace Halvane::K7QScript {

namespace {

constexpr int kProjectorPort = 3003;

// A member read as text: a number, array or object is a type error, as the scripts' format has it.
std::string text(const Json::Value& value) {
    return Common::JsonCompat::asStringOrRuntimeError(value);
}

// A script or hosts file: its lines joined without their line ends, parsed as JSON.
Json::Value readJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("Can't open file for reading: " + file.u8string());
    std::string text;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text += line;
    }
    Json::Value value;
    if (!Common::JsonCompat::parse(text, value))
        throw std::runtime_error("json parsing error: " + text);
    return value;
}

// One run: the link to the projector, made at the first request, and the recorded tokens with
// the ones the repeated uploads answered.
struct PlaybackState {
    PlaybackState(std::string playbackHost, Sleep wait) : host(std::move(playbackHost)), sleep(std::move(wait)) {}
    ~PlaybackState() {
        interpreter.reset();  // before the link it runs over
        communicator.reset();
    }
    PlaybackState(const PlaybackState&) = delete;
    PlaybackState& operator=(const PlaybackState&) = delete;

    const std::string host;
    const Sleep sleep;
    std::unique_ptr<Communicator> communicator;
    std::unique_ptr<Jaydev::JsonInterpreter> interpreter;
    std::map<std::string, std::string> uploads;
};

void send(PlaybackState& state, const Json::Value& command) {
    if (!state.interpreter) {
        state.communicator =
            std::make_unique<PosixEthernetCommunicator>(Common::utf8ToWide(text(command["host"])), kProjectorPort, -1);
        state.interpreter = std::make_unique<Jaydev::JsonInterpreter>(state.communicator.get());
    }
    Json::Value request = command["object"];
    const std::string reference = uploadReference(request);
    if (!reference.empty()) {
        const auto mapped = state.uploads.find(reference);
        if (mapped != state.uploads.end())
            request["params"]["srcName"] = mapped->second;
    }
    // An error reply or none does not stop the run; the interpreter numbers its own requests.
    (void)state.interpreter->sendMethodMsg(text(request["method"]), request["params"]);
}

void upload(PlaybackState& state, const Json::Value& command) {
    const Json::Value& details = command["details"];
    Device::UploadInfo info;
    info.host = text(details["ipAddress"]);
    info.remotePath = text(details["remotePath"]);
    info.remoteFileType = text(details["remoteFileType"]);
    info.remoteFileExtension = text(details["remoteFileExtension"]);
    // A script names a local file: it goes to the projector being played to and nowhere else.
    if (info.host != state.host)
        throw std::runtime_error("Upload host " + info.host + " is not the playback host " + state.host);
    std::ifstream in(std::filesystem::path(text(details["localPath"])), std::ios::binary);
    const std::string payload =
        in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
    const FileUploadId id = CurlFunctions::uploadData(info, payload.data(), payload.size(), log4cxx::LoggerPtr());
    state.uploads[text(details["uploadId"])] = id.value();
}

void pause(PlaybackState& state, const Json::Value& command) {
    const Json::Int64 ms = command["valueMs"].asInt64();
    if (ms > 0)
        state.sleep(std::chrono::milliseconds(ms));
}

using Handler = void (*)(PlaybackState&, const Json::Value&);
const std::map<std::string, Handler>& commandTable() {
    static const std::map<std::string, Handler> table = {
        {"send-k7q", &send}, {"http-post", &upload}, {"sleep", &pause}};
    return table;
}

}  // namespace

void playback(const std::filesystem::path& scriptFile, const std::string& host) {
    playback(scriptFile, host, [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
}

void playback(const std::filesystem::path& scriptFile, const std::string& host, const Sleep& sleep) {
    const Json::Value root = readJsonFile(scriptFile);
    PlaybackState state(host, sleep);
    const Json::Value& commands = root.isObject() ? root["k7q-script"] : Json::Value::nullSingleton();
    for (Json::ArrayIndex i = 0; i < commands.size(); ++i) {
        const Json::Value& command = commands[i];
        const Json::Value& commandHost = command["host"];
        if (!commandHost.isString() || commandHost.asString() != host)
            continue;
        commandTable().at(text(command["cmd"]))(state, command);
    }
}

std::vector<std::string> readHostsFilterFile(const std::filesystem::path& file) {
    const Json::Value root = readJsonFile(file);
    std::vector<std::string> hosts;
    for (Json::ArrayIndex i = 0; i < root.size(); ++i)
        hosts.push_back(text(root[i]));
    return hosts;
}

}  // namespace Halvane::K7QScript
