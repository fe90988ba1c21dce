#include "Device/BaseDevice.h"

#include <future>

namespace Halvane::DeviceFramework2::Device {

BaseDevice::BaseDevice() = default;
BaseDevice::~BaseDevice() {
    finishAsyncCommands();
}

void BaseDevice::finishAsyncCommands() {
    std::unique_lock<std::mutex> lock(m_asyncMutex);
    m_asyncClosed = true;
    m_asyncEnded.wait(lock, [this] { return m_asyncRunning == 0; });
}

bool BaseDevice::supports(const Cmd& cmd) const {
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    return m_handlers.count(cmdTypeKey(cmd)) != 0;
}

std::shared_ptr<Cmd> BaseDevice::execInternal(std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
    if (!cmd)
        return nullptr;
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_handlerMutex);
        auto it = m_handlers.find(cmdTypeKey(*cmd));
        if (it != m_handlers.end())
            handler = it->second;
    }
    if (!handler)
        throw Exceptions::CommandNotSupportedException(*cmd);
    return handler(std::move(cmd), std::move(callbacks));
}

std::shared_future<std::shared_ptr<Cmd>> BaseDevice::execAsync(std::shared_ptr<Cmd> cmd, CmdResultCallbacks callbacks) {
    {
        std::lock_guard<std::mutex> lock(m_asyncMutex);
        if (m_asyncClosed) {
            std::promise<std::shared_ptr<Cmd>> refused;
            refused.set_exception(std::make_exception_ptr(Exceptions::CommandNotAvailableNowException(
                cmd ? cmdTypeName(*cmd) : std::string(), "the device is being destroyed")));
            return refused.get_future().share();
        }
        ++m_asyncRunning;  // counted before the task exists, so destruction cannot miss it
    }
    // Ends the count however the command ends; the device stays until the last one has.
    struct Running {
        BaseDevice* device;
        ~Running() {
            // Notified under the lock: once the count is zero the destructor may go on and
            // destroy the condition variable.
            std::lock_guard<std::mutex> lock(device->m_asyncMutex);
            --device->m_asyncRunning;
            device->m_asyncEnded.notify_all();
        }
    };
    try {
        return std::async(std::launch::async,
                          [this, cmd = std::move(cmd), callbacks = std::move(callbacks)]() mutable {
                              const Running running{this};
                              return execInternal(std::move(cmd), std::move(callbacks));
                          })
            .share();
    } catch (...) {
        const Running notStarted{this};
        throw;
    }
}

void BaseDevice::initialize() {
    std::call_once(m_initialized, [this] { installCmdHandlers(); });
}

void BaseDevice::installCmdHandlers() {}

bool BaseDevice::addCmdHandler(const std::string& typeKey, Handler handler) {
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    return m_handlers.emplace(typeKey, std::move(handler)).second;
}

void BaseDevice::removeCmdHandler(const std::string& typeKey) {
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_handlers.erase(typeKey);
}

}  // namespace Halvane::DeviceFramework2::Device
