/*
 * Defines the device exceptions, which differ in type so that a caller can catch one kind of
 * failure or all of them through DeviceException.
 */
#include "Communicator/DeviceException.h"

DeviceException::DeviceException(const char* file, int line, const std::wstring& message)
    : HalvaneException(file ? file : "", line, message) {}

DeviceException::DeviceException(const std::wstring& message) : HalvaneException(message) {}

DeviceException::~DeviceException() = default;

// The names A and B give the heading, "A" and "B" on three lines; an empty list gives the heading
// alone.
std::wstring DeviceException::DEVICE_LOST_CONNECTION_WARNING(const std::vector<std::wstring>& projectorNames) {
    std::wstring text = L"The following projectors have lost their connection:\n";
    for (const auto& name : projectorNames)
        text += name + L"\n";
    return text;
}

// Defining the destructors out of line ties each class's vtable and type information to this
// source file.
DeviceTimedOutException::~DeviceTimedOutException() = default;
DeviceNotConnectedException::~DeviceNotConnectedException() = default;
DeviceConnectResetException::~DeviceConnectResetException() = default;
DeviceWriteFailedException::~DeviceWriteFailedException() = default;

NotImplementedException::NotImplementedException() : DeviceException(L"Not implemented") {}
NotImplementedException::NotImplementedException(const char* file, int line)
    : DeviceException(file, line, L"Not implemented") {}
NotImplementedException::~NotImplementedException() = default;
