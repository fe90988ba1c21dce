// The Jaydev reply path: the bytes are what a device sends back over its link, in chunks of
// a size the first byte chooses. They are read as the connection reads replies (NUL-ended
// texts, ids matched, late replies dropped), turned into device messages and read as the
// adapters read them, or read by the interpreter with its notifications. A refused reply
// raises the exception family; anything else that escapes is a finding.
#include "FuzzSupport.h"
#include "MemoryLink.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceManager/Jaydev/JsonParser.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "DeviceManager/Jaydev/ProcessClock.h"
#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include <json/json.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Result keys the adapters read replies with (the image forms have a target of their own).
const char* const kResultKeys[] = {"int",         "unsigned int", "bool",         "float",
                                   "double",      "std::string",  "std::wstring", "std::vector<int>",
                                   "Json::Value", "PointOfView"};

void readAsAdapters(const Jaydev::DeviceMessage& message) {
    (void)message.getId();
    (void)message.getMethod();
    (void)message.getCode();
    (void)message.getErrorString();
    (void)message.isResultError();
    (void)message.isResultNullOrError();
    (void)message.paramExists("error");
    (void)message.toString();
    for (unsigned index = 0; index < 3; ++index) {
        try {
            (void)message.getParamAt(index);
        } catch (const HalvaneExceptionBase&) {
        }
    }
    Jaydev::DeviceMessage copy = message;
    try {
        (void)copy["value"];
    } catch (const HalvaneExceptionBase&) {
    }
}

void readResult(const Json::Value& result, std::uint8_t choice) {
    const std::string key = kResultKeys[choice % (sizeof kResultKeys / sizeof kResultKeys[0])];
    Jaydev::MarshalJson& registry = Jaydev::MarshalJson::instance();
    void* value = registry.fromJson(result, key);
    registry.destroy(key, value);
}

void throughConnection(PlyraFuzz::MemoryLink& link, std::uint8_t choice) {
    Jaydev::JsonConnection connection(&link);
    for (int exchange = 0; exchange < 4 && !link.usedUp(); ++exchange) {
        try {
            const Json::Value reply =
                connection.callCommunicator("get", Json::Value(Json::arrayValue), std::chrono::milliseconds(500));
            readAsAdapters(Jaydev::JsonParser::convertToMessage(reply));
            readResult(Common::JsonCompat::member(reply, "result"), static_cast<std::uint8_t>(choice + exchange));
        } catch (const HalvaneExceptionBase&) {
        }
    }
    try {
        const Json::Value message = connection.readMsg(100);
        if (!message.isNull())
            readAsAdapters(Jaydev::JsonParser::convertToMessage(message));
    } catch (const HalvaneExceptionBase&) {
    }
}

void throughInterpreter(PlyraFuzz::MemoryLink& link) {
    Jaydev::JsonInterpreter interpreter(&link);
    int notified = 0;
    interpreter.addCallback("status", [&](Jaydev::DeviceMessage message) {
        ++notified;
        readAsAdapters(message);
    });
    interpreter.setEmitMessages(true);
    for (int exchange = 0; exchange < 4 && !link.usedUp(); ++exchange) {
        // The common sends never throw: a failure comes back as the error reply.
        readAsAdapters(interpreter.sendMsg("get", "status"));
        (void)interpreter.getValue("brightness");
    }
    try {
        interpreter.processMessages();
    } catch (const HalvaneExceptionBase&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    Jaydev::MarshalJson::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PlyraFuzz::Cursor cursor(data, size);
    const std::uint8_t mode = cursor.byte();
    // Whole reads, or reads of 1 to 256 bytes, so that texts arrive split anywhere.
    const int chunk = 1 + cursor.byte();
    PlyraFuzz::MemoryLink link(cursor.rest(), mode & 0x40 ? chunk : 1 << 16);
    Jaydev::ProcessClock::Scope clock([&link] { return link.nowMs(); });
    if (mode & 0x80)
        throughInterpreter(link);
    else
        throughConnection(link, mode);
    return 0;
}
