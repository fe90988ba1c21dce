#pragma once

#include "Device/Export.h"
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Halvane::DeviceFramework2::Device {

/// Base of every command a second-generation device runs. A command is a value: its
/// class says what to do, its members carry the parameter and, for get commands, the result.
class PLATFORMDEVICE_EXPORT Cmd {
public:
    Cmd();
    Cmd(const Cmd&);
    Cmd& operator=(const Cmd&);
    virtual ~Cmd();
};

/// The readable class name of a command, e.g. "Halvane::DeviceFramework2::Device::GetEPowerState".
PLATFORMDEVICE_EXPORT std::string cmdTypeName(const Cmd& cmd);
/// The key under which a device files the handler of a command class (the class's type-info
/// name). It is the same in every library for the same class; it is a key, not a text to show.
PLATFORMDEVICE_EXPORT std::string cmdTypeKey(const Cmd& cmd);

/// Raises CmdResultNotAvailableException for `cmd` with an empty text.
[[noreturn]] PLATFORMDEVICE_EXPORT void throwResultNotAvailable(const Cmd& cmd);

/// A command with one parameter.
template <class T>
class SetCmd : public Cmd {
public:
    SetCmd() = default;
    explicit SetCmd(T value) : m_value(std::move(value)) {}
    const T& getValue() const { return m_value; }
    void setValue(T value) { m_value = std::move(value); }

private:
    T m_value{};
};

/// A command that brings back a result. A new command has none; the handler sets it.
template <class T>
class GetCmd : public Cmd {
public:
    using ResultType = T;
    bool hasResult() const { return m_result.has_value(); }
    void setResult(T value) { m_result = std::move(value); }
    /// The result; CmdResultNotAvailableException (the command's name, an empty text) when there is none.
    const T& getResult() const {
        if (!m_result)
            throwResultNotAvailable(*this);
        return *m_result;
    }

private:
    std::optional<T> m_result;
};

/// A get command that also carries a parameter.
template <class R, class P>
class GetWithParameterCmd : public GetCmd<R> {
public:
    GetWithParameterCmd() = default;
    explicit GetWithParameterCmd(P parameter) : m_parameter(std::move(parameter)) {}
    const P& getParameter() const { return m_parameter; }

private:
    P m_parameter{};
};

/// A command without data.
class PLATFORMDEVICE_EXPORT RunCmd : public Cmd {
public:
    RunCmd();
    ~RunCmd() override;
};

/// What a caller wants to hear about a command. Each function may be empty.
struct CmdResultCallbacks {
    std::function<void(std::shared_ptr<Cmd>)> success;
    std::function<void(std::shared_ptr<Cmd>, const std::exception&)> failure;
    std::function<void(std::shared_ptr<Cmd>)> progress;
};

}  // namespace Halvane::DeviceFramework2::Device
