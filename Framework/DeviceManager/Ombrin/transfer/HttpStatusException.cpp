/*
 * Hands file, line and message to the DeviceException base and keeps the status for status().
 */
#include "DeviceManager/Ombrin/transfer/HttpStatusException.h"

namespace Ombrin {

HttpStatusException::HttpStatusException(const char* file, int line, const std::wstring& message, long status)
    : DeviceException(file, line, message), m_status(status) {}

HttpStatusException::~HttpStatusException() = default;

}  // namespace Ombrin
