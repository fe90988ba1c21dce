/*
 * Creates the process-wide hub on first use and hands out the JSON-RPC handler it shares.
 */
#include "protocol/ProtocolHub.h"

#include "protocol/JsonRPCProtocolHandler.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {

std::unique_ptr<ProtocolHub> ProtocolHub::m_instance;
std::once_flag ProtocolHub::m_onceFlag;

// A hub constructed directly, not through instance, gets a new handler of its own; only copies
// share one.
ProtocolHub::ProtocolHub() : m_handler(std::make_shared<JsonRPC::JsonRPCProtocolHandler>()) {}

ProtocolHub::~ProtocolHub() = default;

ProtocolHub& ProtocolHub::instance() {
    std::call_once(m_onceFlag, [] { m_instance = std::make_unique<ProtocolHub>(); });
    return *m_instance;
}

std::shared_ptr<JsonRPC::JsonRPCProtocolHandler> ProtocolHub::getJsonProtocolHandler() const {
    return m_handler;
}

}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
