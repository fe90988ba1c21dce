#include "communication/AbstractAsyncJsonServiceClient.h"

#include "protocol/JsonProtocolHandler.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Communication {

AbstractAsyncJsonServiceClient::AbstractAsyncJsonServiceClient()
    : m_pending(std::make_unique<PendingRequestTable<std::string, Json::Value>>()) {}

AbstractAsyncJsonServiceClient::~AbstractAsyncJsonServiceClient() = default;

std::future<Json::Value> AbstractAsyncJsonServiceClient::sendMessage(const Json::Value message,
                                                                     const std::string requestUid) {
    std::promise<Json::Value> promise;
    std::future<Json::Value> future = promise.get_future();
    if (!m_pending->insert(requestUid, std::make_shared<PendingRequestTableEntry<Json::Value>>(std::move(promise))))
        return std::future<Json::Value>();
    fireAndForget(message);
    return future;
}

bool AbstractAsyncJsonServiceClient::abandonRequest(const std::string& requestUid) {
    return m_pending->abandon(requestUid);
}

std::size_t AbstractAsyncJsonServiceClient::pendingRequestCount() const {
    return m_pending->size();
}

void AbstractAsyncJsonServiceClient::handleTextMessageReceived(std::string text) {
    const Json::Value message = Protocol::parseJson(text);
    const std::string id = extractRequestUid(message);
    if (!id.empty()) {
        if (const auto entry = m_pending->take(id)) {
            entry->fulfil(message);
            return;
        }
        if (m_pending->forgetAbandoned(id))
            return;  // its sender stopped waiting
    }
    handleInboundMessageReceived(message);
}

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
