#pragma once

#include "Device/Export.h"
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvane::DeviceFramework2::Device {
class Cmd;
}

// The failures of command execution. All are standard runtime errors. what() is the text
// given at the throw, or, when that is empty, "<ExceptionName>: <command type>".
namespace Halvane::DeviceFramework2::Device::Exceptions {

class PLATFORMDEVICE_EXPORT DeviceException : public std::runtime_error {
public:
    explicit DeviceException(const std::string& text);
    ~DeviceException() override;

    /// The readable name of the command class the failure concerns; empty when none.
    const std::string& commandTypeName() const noexcept { return m_commandType; }
    /// The text given at the throw; may be empty.
    const std::string& text() const noexcept { return m_text; }

protected:
    /// `what` is the full text; the command type and the text given are kept apart for readers.
    DeviceException(const std::string& what, std::string commandType, std::string text);
    /// `text` when it is not empty, else "<exceptionName>: <commandType>".
    static std::string describe(const char* exceptionName, const std::string& commandType, const std::string& text);

private:
    std::string m_commandType;
    std::string m_text;
};

/// A handler was given a command of another class than it handles.
class PLATFORMDEVICE_EXPORT IncorrectCommandTypeException : public DeviceException {
public:
    explicit IncorrectCommandTypeException(const Cmd& cmd);
    /// For a command known by its readable type name only.
    explicit IncorrectCommandTypeException(const std::string& commandType);
    ~IncorrectCommandTypeException() override;
};

/// The device has no handler for the command's class.
class PLATFORMDEVICE_EXPORT CommandNotSupportedException : public DeviceException {
public:
    explicit CommandNotSupportedException(const Cmd& cmd);
    ~CommandNotSupportedException() override;
};

class PLATFORMDEVICE_EXPORT CommandParameterValidationException : public DeviceException {
public:
    CommandParameterValidationException(std::string commandType, std::string text);
    ~CommandParameterValidationException() override;
};

class PLATFORMDEVICE_EXPORT CmdResponseIndicatesFailureException : public DeviceException {
public:
    CmdResponseIndicatesFailureException(std::string commandType, std::string text);
    ~CmdResponseIndicatesFailureException() override;
};

class PLATFORMDEVICE_EXPORT CmdResponseParseException : public DeviceException {
public:
    explicit CmdResponseParseException(std::string text);
    ~CmdResponseParseException() override;
};

/// The device knows the command but cannot run it now (e.g. the interface it needs is missing).
class PLATFORMDEVICE_EXPORT CommandNotAvailableNowException : public DeviceException {
public:
    CommandNotAvailableNowException(std::string commandType, std::string text);
    ~CommandNotAvailableNowException() override;
};

/// A get command was read although it carries no result.
class PLATFORMDEVICE_EXPORT CmdResultNotAvailableException : public DeviceException {
public:
    CmdResultNotAvailableException(std::string commandType, std::string text);
    ~CmdResultNotAvailableException() override;
};

class PLATFORMDEVICE_EXPORT NullPtrException : public DeviceException {
public:
    explicit NullPtrException(std::string text);
    ~NullPtrException() override;
};

/// Commands run together on several devices failed; keeps the code, the text and each
/// device's failure in the order given.
class PLATFORMDEVICE_EXPORT CmdSyncExecuteException : public DeviceException {
public:
    struct Failure {
        int code = 0;
        bool executionResultAvailable = false;
        std::string message;
        std::string projector;
    };

    CmdSyncExecuteException(int code, std::string text, std::vector<Failure> failures);
    ~CmdSyncExecuteException() override;

    int code() const noexcept { return m_code; }
    const std::vector<Failure>& failures() const noexcept { return m_failures; }

private:
    int m_code;
    std::vector<Failure> m_failures;
};

/// A failure of the first device generation passed on through a second-generation command:
/// "A Device1 layer exception caught: [<message in UTF-8>]".
class PLATFORMDEVICE_EXPORT WrappedD1Exception : public DeviceException {
public:
    explicit WrappedD1Exception(const std::wstring& d1Message);
    ~WrappedD1Exception() override;
};

}  // namespace Halvane::DeviceFramework2::Device::Exceptions
