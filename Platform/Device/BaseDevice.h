#pragma once

#include "Device/AbstractDevice.h"
#include "Device/Exceptions.h"
#include "Device/Export.h"
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

namespace Halvane::DeviceFramework2::Device {

/// A device that answers commands through a table of handlers, one per command class.
/// Registration keeps the first handler of a class; the table is guarded by its own lock,
/// which is never held while a handler runs, so handlers may run further commands on the
/// same device.
///
/// Thread rule: every member may be called from any thread. A command started with
/// execAsync holds the device: destruction waits until every such command has returned. The
/// wait in this base comes after the derived parts are gone, so a device whose handlers use
/// members of its own calls finishAsyncCommands() first in its destructor.
class PLATFORMDEVICE_EXPORT BaseDevice : public AbstractDevice {
public:
    /// Runs one command and returns it completed; failures are thrown.
    using Handler = std::function<std::shared_ptr<Cmd>(std::shared_ptr<Cmd>, CmdResultCallbacks)>;

    BaseDevice();
    ~BaseDevice() override;
    BaseDevice(const BaseDevice&) = delete;
    BaseDevice& operator=(const BaseDevice&) = delete;

    bool supports(const Cmd& cmd) const override;
    /// Runs the handler with std::async; a missing handler fails the future with
    /// CommandNotSupportedException. Once the device is being destroyed, the future fails with
    /// CommandNotAvailableNowException and nothing runs.
    std::shared_future<std::shared_ptr<Cmd>> execAsync(std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) override;
    /// Runs the handler on this thread and returns what it returns; a null command gives null,
    /// a command without handler raises CommandNotSupportedException.
    std::shared_ptr<Cmd> execInternal(std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) override;
    /// Runs installCmdHandlers() the first time it is called; later calls do nothing.
    /// Device constructors call it as their last step.
    virtual void initialize();

protected:
    /// Registers the device's handlers; the base registers none.
    virtual void installCmdHandlers();
    /// Refuses further asynchronous commands and waits for the running ones to return. Called
    /// by the destructors; later calls return at once when none runs.
    void finishAsyncCommands();

    /// Files `handler` under `typeKey` (cmdTypeKey of the class); false, and nothing changes,
    /// when a handler is filed there already.
    bool addCmdHandler(const std::string& typeKey, Handler handler);
    template <class C>
    bool addCmdHandler(Handler handler) {
        return addCmdHandler(typeid(C).name(), std::move(handler));
    }
    /// Removes the handler filed under `typeKey`, if any.
    void removeCmdHandler(const std::string& typeKey);
    template <class C>
    void removeCmdHandler() {
        removeCmdHandler(typeid(C).name());
    }

private:
    mutable std::mutex m_handlerMutex;  // guards m_handlers only
    std::map<std::string, Handler> m_handlers;
    std::once_flag m_initialized;
    std::mutex m_asyncMutex;  // guards the two members below
    std::condition_variable m_asyncEnded;
    int m_asyncRunning = 0;
    bool m_asyncClosed = false;
};

/// Runs a copy of `cmd` synchronously with empty callbacks and returns the completed command.
/// A handler that returns a command of another class raises IncorrectCommandTypeException.
template <class C>
std::shared_ptr<C> execSync(AbstractDevice& device, const C& cmd) {
    std::shared_ptr<Cmd> done = device.execInternal(std::make_shared<C>(cmd), CmdResultCallbacks{});
    if (!done)
        return nullptr;
    auto typed = std::dynamic_pointer_cast<C>(done);
    if (!typed)
        throw Exceptions::IncorrectCommandTypeException(*done);
    return typed;
}

}  // namespace Halvane::DeviceFramework2::Device
