#include "Device/BaseDevice.h"

namespace Halvane::DeviceFramework2::Device {

BaseDevice::BaseDevice() = default;
BaseDevice::~BaseDevice() = default;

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
    return std::async(std::launch::async,
                      [this, cmd = std::move(cmd), callbacks = std::move(callbacks)]() mutable {
                          return execInternal(std::move(cmd), std::move(callbacks));
                      })
        .share();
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
