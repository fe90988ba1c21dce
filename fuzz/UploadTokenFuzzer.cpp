// The token search of the main projector family's uploads: the bytes are the projector's reply
// to an upload. A token found stands in the reply between two double quotes, after "token",
// and holds no double quote; put alone into a reply of the projectors' form it is found again.
// Nothing may escape.
#include "FuzzSupport.h"
#include "DeviceManager/Ombrin/transfer/UploadInfo.h"
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PlyraFuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply = PlyraFuzz::text(data, size);
    const std::optional<Halvane::FileUploadId> token = Halvane::Device::uploadTokenOfReply(reply);
    if (!token)
        return 0;
    const std::string& value = token->value();
    if (value.find('"') != std::string::npos)
        __builtin_trap();
    const std::size_t key = reply.find("token");
    if (key == std::string::npos || reply.find("\"" + value + "\"", key) == std::string::npos)
        __builtin_trap();
    const std::optional<Halvane::FileUploadId> again =
        Halvane::Device::uploadTokenOfReply("{\"token\":\"" + value + "\"}");
    if (!again || *again != *token)
        __builtin_trap();
    return 0;
}
