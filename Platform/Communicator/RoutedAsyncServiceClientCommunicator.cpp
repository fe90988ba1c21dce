#include "Communicator/RoutedAsyncServiceClientCommunicator.h"

#include "Communicator/DeviceException.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include "protocol/RoutedJsonServiceProtocolHandler.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

log4cxx::LoggerPtr logger =
    log4cxx::Logger::getLogger("DeviceManager.Communicator.RoutedAsyncServiceClientCommunicator");

}  // namespace

using Halvane::DeviceFramework2::Protocol::RoutedJsonServiceProtocolHandler;

const std::wstring RoutedAsyncServiceClientCommunicator::typeName = L"QXRProjector";

RoutedAsyncServiceClientCommunicator::RoutedAsyncServiceClientCommunicator(std::string target, std::string hint,
                                                                           std::wstring url,
                                                                           std::shared_ptr<Client> client)
    : m_target(std::move(target)), m_hint(std::move(hint)), m_url(std::move(url)), m_client(std::move(client)) {
    if (m_client)
        m_handler = std::dynamic_pointer_cast<RoutedJsonServiceProtocolHandler>(m_client->protocolHandler());
    // A client whose own handler does not route still gets routed requests.
    if (!m_handler)
        m_handler = std::make_shared<RoutedJsonServiceProtocolHandler>();
}

RoutedAsyncServiceClientCommunicator::~RoutedAsyncServiceClientCommunicator() {
    disconnect();
}

std::wstring RoutedAsyncServiceClientCommunicator::getType() const {
    return typeName;
}

std::wstring RoutedAsyncServiceClientCommunicator::getTypeDes() const {
    return L"Routed service";
}

std::wstring RoutedAsyncServiceClientCommunicator::getLocationDes() const {
    return m_url;
}

size_t RoutedAsyncServiceClientCommunicator::pendingCount() const {
    std::lock_guard<std::recursive_mutex> lock(exchangeLock());
    return m_pending.size();
}

void RoutedAsyncServiceClientCommunicator::connectInternal() {
    if (!m_client)
        HALVANE_THROW(DeviceNotConnectedException, L"No service client for " + m_url);
}

void RoutedAsyncServiceClientCommunicator::disconnectInternal() {
    for (const Pending& pending : m_pending)
        if (m_client)
            m_client->abandonRequest(pending.id);
    m_pending.clear();
    m_unread.clear();
}

void RoutedAsyncServiceClientCommunicator::writeInternal(const char* data, int length) {
    std::string text(data, static_cast<size_t>(length));
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    Json::Value request;
    const std::string id = m_handler->buildRequest(request, m_target, m_hint, text);
    std::future<Json::Value> reply = m_client->sendMessage(request, id);
    if (!reply.valid())
        HALVANE_THROW(DeviceWriteFailedException,
                      L"A request with the id " + Common::utf8ToWide(id) + L" waits already");
    m_pending.push_back(Pending{id, std::move(reply)});
}

int RoutedAsyncServiceClientCommunicator::readInternal(char* buffer, int max, int timeoutMs) {
    if (max <= 0)
        return -1;
    if (m_unread.empty()) {
        if (m_pending.empty())
            return -1;
        Pending& oldest = m_pending.front();
        if (oldest.reply.wait_for(std::chrono::milliseconds(std::max(0, timeoutMs))) != std::future_status::ready) {
            LOG4CXX_DEBUG(logger, "No reply to request " << oldest.id << " within " << timeoutMs << " ms");
            m_client->abandonRequest(oldest.id);
            m_pending.pop_front();
            return -1;
        }
        Json::Value reply;
        try {
            reply = oldest.reply.get();
        } catch (const std::future_error& e) {
            m_pending.pop_front();
            HALVANE_THROW(DeviceNotConnectedException,
                          L"The service dropped the request to " + m_url + L": " + Common::utf8ToWide(e.what()));
        }
        m_pending.pop_front();
        const Json::Value message = RoutedJsonServiceProtocolHandler::extractRoutedMessage(reply);
        if (message.isNull()) {
            LOG4CXX_WARN(logger, "A routed reply without a message: " << Common::JsonCompat::write(reply));
            return -1;
        }
        m_unread = message.isString() ? message.asString() : Common::JsonCompat::write(message);
        m_unread.push_back('\0');
    }
    const size_t count = std::min(m_unread.size(), static_cast<size_t>(max));
    std::memcpy(buffer, m_unread.data(), count);
    m_unread.erase(0, count);
    return static_cast<int>(count);
}

void RoutedAsyncServiceClientCommunicator::toXmlInternal(std::wostream& out, int indent) const {
    out << tabs(indent) << L"<hint>" << Common::Xml::escape(std::wstring_view(Common::utf8ToWide(m_hint)))
        << L"</hint>\n";
    out << tabs(indent) << L"<uid>" << Common::Xml::escape(std::wstring_view(Common::utf8ToWide(m_target)))
        << L"</uid>\n";
    out << tabs(indent) << L"<url>" << Common::Xml::escape(std::wstring_view(m_url)) << L"</url>\n";
}
