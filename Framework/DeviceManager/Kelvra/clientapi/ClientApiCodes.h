#pragma once

// The result codes that the client's operations give themselves. Only the client's sources
// include it.

#include "DeviceManager/Kelvra/clientapi/ResultCode.h"

namespace LibClientApi {
namespace ClientCodes {

enum : int {
    Success = 0,
    NoResponse = 1,
    NotImplemented = 3,
    GeneralFailure = 100,
    InvalidParameter = 130,
    StatusItemNotFound = 170,
    FileTooLarge = 178,
    UploadFailed = 300,
    UploadNotStarted = 301,
    NullPointer = 801,
};

/// The code with the table's text.
inline LibKelvra::CResultCode code(int value) {
    const LibKelvra::CGlobalResultCode global(value, nullptr, false);
    return LibKelvra::CResultCode(global.toInt(), global.message());
}

}  // namespace ClientCodes
}  // namespace LibClientApi
