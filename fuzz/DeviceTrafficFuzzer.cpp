// The device-traffic converter of the main projector family: the bytes are a diagnostics
// folder's DEVICE.log, turned into a traffic script as the converter does, and a hosts filter
// file, read as playback reads one. The script written must be JSON: null, or a "k7q-script"
// list of "sleep" and "send-k7q" commands for the host of their log line and "http-post"
// commands for the host their upload object names. Lines that cannot be read go to the
// exception handlers and are skipped; a hosts file that is not a list of texts raises
// std::runtime_error or the JSON library's Json::Exception. Nothing else may escape.
#include "FuzzSupport.h"
#include "DeviceManager/Ombrin/script/K7QScriptPlayer.h"
#include "DeviceManager/Ombrin/script/K7QScriptRecorder.h"
#include "Common/JsonCompat.h"
#include <json/json.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

PlyraFuzz::ScratchFolder& folder() {
    static PlyraFuzz::ScratchFolder scratch;
    return scratch;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void checkScript(const std::string& text) {
    Json::Value script;
    if (!Common::JsonCompat::parse(text, script))
        __builtin_trap();  // the converter writes JSON
    if (script.isNull())
        return;
    if (!script.isObject() || script.size() != 1 || !script["k7q-script"].isArray() || script["k7q-script"].empty())
        __builtin_trap();
    for (const Json::Value& command : script["k7q-script"]) {
        if (!command.isObject() || !command["cmd"].isString())
            __builtin_trap();
        const std::string cmd = command["cmd"].asString();
        if (cmd == "sleep") {
            if (!command["host"].isString() || !command["valueMs"].isIntegral() || command["valueMs"].asInt64() <= 0)
                __builtin_trap();
        } else if (cmd == "http-post") {
            // The host is the upload object's "ipAddress", whatever the log's object holds there.
            if (!command["details"].isObject() || command["host"] != command["details"]["ipAddress"])
                __builtin_trap();
        } else if (cmd == "send-k7q") {
            if (!command["host"].isString() || command["object"].isNull())
                __builtin_trap();
        } else {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    std::filesystem::create_directories(folder().path() + "/logs");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = PlyraFuzz::text(data, size);
    // New files each time: a file cut to nothing and written again is flushed to the disk on
    // closing, which would cost more than the conversion.
    const std::string script = folder().path() + "/script.json";
    std::error_code ignored;
    std::filesystem::remove(script, ignored);
    std::filesystem::remove(folder().path() + "/logs/DEVICE.log", ignored);
    const std::string log = folder().write("logs/DEVICE.log", bytes);
    if (log.empty())
        return 0;
    Halvane::K7QScript::createFromQuillonDiagnosticsFolder(script, folder().path());
    checkScript(readFile(script));
    try {
        for (const std::string& host : Halvane::K7QScript::readHostsFilterFile(log))
            (void)host.size();
    } catch (const std::runtime_error&) {
    } catch (const Json::Exception&) {
    }
    return 0;
}
