// ProtocolHub's reading of what a message service sends: the JSON text of a message, the
// request id and texts read from it, the routed message inside it (itself read as JSON
// when it is a text), and the parameters and result read by every converter of the type
// registry. A routed message written again into a request must come back byte for byte.
// Refusals: ParseException (text that is not JSON, values a converter cannot read) and
// std::runtime_error with one of the old library's texts (extractString, the text and integer
// reads of the converters); anything else that escapes is a finding.
#include "FuzzSupport.h"
#include "protocol/JsonProtocolHandler.h"
#include "protocol/MarshalJson.h"
#include "protocol/ParseExceptions.h"
#include "protocol/RoutedJsonServiceProtocolHandler.h"
#include "Common/JsonCompat.h"
#include <json/json.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Protocol = Halvane::DeviceFramework2::Protocol;

namespace {

const char* const kTypeNames[] = {"char",
                                  "short",
                                  "int",
                                  "long long",
                                  "unsigned char",
                                  "unsigned short",
                                  "unsigned int",
                                  "unsigned long long",
                                  "float",
                                  "double",
                                  "bool",
                                  "std::string",
                                  "std::wstring",
                                  "std::vector<char>",
                                  "std::vector<short>",
                                  "std::vector<int>",
                                  "std::vector<long long>",
                                  "std::vector<unsigned char>",
                                  "std::vector<unsigned short>",
                                  "std::vector<unsigned int>",
                                  "std::vector<unsigned long long>"};

// A text member, or "" when it is refused as documented.
std::string textOf(const Json::Value& message, const char* key) {
    try {
        return Protocol::extractString(message, key);
    } catch (const Protocol::Exceptions::ParseException&) {
        __builtin_trap();  // extractString refuses with a plain runtime error only
    } catch (const std::runtime_error& e) {
        if (std::strcmp(e.what(), Common::JsonCompat::kNotConvertibleToString) != 0)
            __builtin_trap();
    }
    return std::string();
}

bool oldLibraryRefusal(const char* text) {
    for (const char* known : {Common::JsonCompat::kNotConvertibleToString, Common::JsonCompat::kOutOfIntRange,
                              Common::JsonCompat::kNotConvertibleToInt, Common::JsonCompat::kRealOutOfIntRange})
        if (std::strcmp(text, known) == 0)
            return true;
    return false;
}

void convertEach(const Json::Value& value) {
    const auto& registry = Protocol::JsonRPC::MarshalJson::instance();
    for (const char* name : kTypeNames) {
        try {
            void* converted = registry.fromJson(value, name);
            if (converted)
                (void)registry.toJson(name, converted);
            registry.destroy(name, converted);
        } catch (const Protocol::Exceptions::ParseException&) {
        } catch (const std::runtime_error& e) {
            // The old library's own reads, kept for the converters' callers.
            if (!oldLibraryRefusal(e.what()))
                __builtin_trap();
        }
    }
}

void readMessage(const Json::Value& message, int depth) {
    for (const char* key : {"id", "method", "jsonrpc", "to", "hint"})
        (void)textOf(message, key);
    if (message.isObject()) {
        for (const char* key : {"params", "result"})
            if (message.isMember(key))
                convertEach(message[key]);
    }
    const Json::Value routed = Protocol::RoutedJsonServiceProtocolHandler::extractRoutedMessage(message);
    if (!routed.isString())
        return;
    const std::string text = routed.asString();
    // The same text relayed again travels unchanged.
    Protocol::RoutedJsonServiceProtocolHandler handler;
    std::string request;
    handler.buildRequest(request, textOf(message, "to"), textOf(message, "hint"), text);
    const Json::Value back =
        Protocol::RoutedJsonServiceProtocolHandler::extractRoutedMessage(Protocol::parseJson(request));
    if (!back.isString() || back.asString() != text)
        __builtin_trap();
    if (depth < 2) {
        try {
            readMessage(Protocol::parseJson(text), depth + 1);
        } catch (const Protocol::Exceptions::ParseException&) {
        } catch (const std::runtime_error& e) {
            // The old library's own reads, kept for the converters' callers.
            if (!oldLibraryRefusal(e.what()))
                __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    Protocol::JsonRPC::MarshalJson::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        readMessage(Protocol::parseJson(PlyraFuzz::text(data, size)), 0);
    } catch (const Protocol::Exceptions::ParseException&) {
    }
    return 0;
}
