#include "Device/Exceptions.h"

#include "Device/Cmd.h"
#include "Common/Utf.h"

namespace Halvane::DeviceFramework2::Device::Exceptions {

DeviceException::DeviceException(const std::string& text) : std::runtime_error(text), m_text(text) {}

DeviceException::DeviceException(const std::string& what, std::string commandType, std::string text)
    : std::runtime_error(what), m_commandType(std::move(commandType)), m_text(std::move(text)) {}

DeviceException::~DeviceException() = default;

std::string DeviceException::describe(const char* exceptionName, const std::string& commandType,
                                      const std::string& text) {
    if (!text.empty())
        return text;
    return std::string(exceptionName) + ": " + commandType;
}

IncorrectCommandTypeException::IncorrectCommandTypeException(const Cmd& cmd)
    : DeviceException("Incorrect command type: " + cmdTypeName(cmd), cmdTypeName(cmd), std::string()) {}
IncorrectCommandTypeException::IncorrectCommandTypeException(const std::string& commandType)
    : DeviceException("Incorrect command type: " + commandType, commandType, std::string()) {}
IncorrectCommandTypeException::~IncorrectCommandTypeException() = default;

CommandNotSupportedException::CommandNotSupportedException(const Cmd& cmd)
    : DeviceException("Command not supported: " + cmdTypeName(cmd), cmdTypeName(cmd), std::string()) {}
CommandNotSupportedException::~CommandNotSupportedException() = default;

CommandParameterValidationException::CommandParameterValidationException(std::string commandType, std::string text)
    : DeviceException(describe("CommandParameterValidationException", commandType, text), commandType, text) {}
CommandParameterValidationException::~CommandParameterValidationException() = default;

CmdResponseIndicatesFailureException::CmdResponseIndicatesFailureException(std::string commandType, std::string text)
    : DeviceException(describe("CmdResponseIndicatesFailureException", commandType, text), commandType, text) {}
CmdResponseIndicatesFailureException::~CmdResponseIndicatesFailureException() = default;

CmdResponseParseException::CmdResponseParseException(std::string text)
    : DeviceException(describe("CmdResponseParseException", std::string(), text), std::string(), text) {}
CmdResponseParseException::~CmdResponseParseException() = default;

CommandNotAvailableNowException::CommandNotAvailableNowException(std::string commandType, std::string text)
    : DeviceException(describe("CommandNotAvailableNowException", commandType, text), commandType, text) {}
CommandNotAvailableNowException::~CommandNotAvailableNowException() = default;

CmdResultNotAvailableException::CmdResultNotAvailableException(std::string commandType, std::string text)
    : DeviceException(describe("CmdResultNotAvailableException", commandType, text), commandType, text) {}
CmdResultNotAvailableException::~CmdResultNotAvailableException() = default;

NullPtrException::NullPtrException(std::string text)
    : DeviceException(describe("NullPtrException", std::string(), text), std::string(), text) {}
NullPtrException::~NullPtrException() = default;

CmdSyncExecuteException::CmdSyncExecuteException(int code, std::string text, std::vector<Failure> failures)
    : DeviceException(describe("CmdSyncExecuteException", std::string(), text), std::string(), text), m_code(code),
      m_failures(std::move(failures)) {}
CmdSyncExecuteException::~CmdSyncExecuteException() = default;

namespace {

std::string wrappedText(const std::wstring& d1Message) {
    return "A Device1 layer exception caught: [" + Common::wideToUtf8(d1Message) + "]";
}

}  // namespace

WrappedD1Exception::WrappedD1Exception(const std::wstring& d1Message)
    : DeviceException(wrappedText(d1Message), std::string(), wrappedText(d1Message)) {}
WrappedD1Exception::~WrappedD1Exception() = default;

}  // namespace Halvane::DeviceFramework2::Device::Exceptions
