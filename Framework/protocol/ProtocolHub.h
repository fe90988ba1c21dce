#pragma once

#include "protocol/Export.h"
#include <memory>
#include <mutex>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {

namespace JsonRPC {
class JsonRPCProtocolHandler;
}

/// The process-wide holder of one shared JSON-RPC protocol handler; copies share it.
/// `instance` is safe from any thread.
class PROTOCOLHUB_EXPORT ProtocolHub {
public:
    ProtocolHub();
    ProtocolHub(const ProtocolHub&) = default;
    ProtocolHub& operator=(const ProtocolHub&) = default;
    virtual ~ProtocolHub();

    /// The process-wide hub, created on the first call (a failed creation is tried again).
    static ProtocolHub& instance();
    /// The hub's handler; every call answers the same one.
    std::shared_ptr<JsonRPC::JsonRPCProtocolHandler> getJsonProtocolHandler() const;

private:
    std::shared_ptr<JsonRPC::JsonRPCProtocolHandler> m_handler;

    static std::unique_ptr<ProtocolHub> m_instance;
    static std::once_flag m_onceFlag;
};

}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
