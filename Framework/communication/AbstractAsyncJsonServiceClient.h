#pragma once

#include "communication/Export.h"
#include <json/json.h>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
class JsonProtocolHandler;
}

namespace Communication {

/// A client of a message service that answers each request with one reply.
template <typename RequestUid, typename Message>
class IAsyncServiceClient {
public:
    virtual ~IAsyncServiceClient() = default;
    /// Sends `message`; the future becomes ready with the reply that carries `requestUid`.
    virtual std::future<Message> sendMessage(const Message message, const RequestUid requestUid) = 0;
};

/// One request that waits for its reply.
template <typename Message>
class PendingRequestTableEntry {
public:
    explicit PendingRequestTableEntry(std::promise<Message> promise) : m_promise(std::move(promise)) {}
    void fulfil(const Message& message) { m_promise.set_value(message); }

private:
    std::promise<Message> m_promise;
};

/// The requests that wait for their reply, by id, and the ids whose senders stopped waiting
/// (the last kAbandonedKept of them), whose late replies are dropped. One mutex guards both.
template <typename RequestUid, typename Message>
class PendingRequestTable {
public:
    static constexpr std::size_t kAbandonedKept = 1024;
    using Entry = std::shared_ptr<PendingRequestTableEntry<Message>>;

    /// False (nothing changes) when an entry for the id exists already.
    bool insert(const RequestUid& id, Entry entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.emplace(id, std::move(entry)).second;
    }
    /// Takes the entry out of the table; empty when there is none.
    Entry take(const RequestUid& id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            return Entry();
        Entry entry = std::move(found->second);
        m_entries.erase(found);
        return entry;
    }
    /// Erases the entry and remembers the id; false when there was no entry.
    bool abandon(const RequestUid& id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.erase(id) == 0)
            return false;
        if (m_abandoned.insert(id).second)
            m_abandonedOrder.push_back(id);
        while (m_abandonedOrder.size() > kAbandonedKept) {
            m_abandoned.erase(m_abandonedOrder.front());
            m_abandonedOrder.pop_front();
        }
        return true;
    }
    /// Whether the id was abandoned; forgets it (one late reply per request).
    bool forgetAbandoned(const RequestUid& id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_abandoned.erase(id) != 0;
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

private:
    mutable std::mutex m_mutex;
    std::map<RequestUid, Entry> m_entries;
    std::set<RequestUid> m_abandoned;
    std::deque<RequestUid> m_abandonedOrder;
};

/// Base of clients whose requests and replies travel as JSON texts over one connection and
/// are matched by a request id. sendMessage may be called from any thread; the transport
/// hands every received text to handleTextMessageReceived on its own thread. The table's
/// mutex is never held while sending, parsing, calling a hook or fulfilling a promise.
class DEVICELINK_EXPORT AbstractAsyncJsonServiceClient : public IAsyncServiceClient<std::string, Json::Value> {
public:
    AbstractAsyncJsonServiceClient();
    /// Every request still waiting gets the broken-promise error.
    ~AbstractAsyncJsonServiceClient() override;
    AbstractAsyncJsonServiceClient(const AbstractAsyncJsonServiceClient&) = delete;
    AbstractAsyncJsonServiceClient& operator=(const AbstractAsyncJsonServiceClient&) = delete;

    /// An invalid future (nothing sent) when a request with the id waits already.
    std::future<Json::Value> sendMessage(const Json::Value message, const std::string requestUid) override;
    /// Sends one message without waiting.
    virtual void fireAndForget(const Json::Value message) = 0;
    virtual std::shared_ptr<Protocol::JsonProtocolHandler> protocolHandler() const = 0;

    /// Stops waiting for the reply of `requestUid`: its entry goes, and a reply that still
    /// comes is dropped without reaching the inbound hook. False when no entry waited.
    bool abandonRequest(const std::string& requestUid);
    /// Requests that wait for their reply.
    std::size_t pendingRequestCount() const;

protected:
    /// Every text the transport receives: a reply fulfils its request, anything else goes to
    /// the inbound hook. A text that is not JSON, or whose id cannot be read, raises.
    void handleTextMessageReceived(std::string text);

private:
    /// The id of a reply; empty when the message answers no request.
    virtual std::string extractRequestUid(const Json::Value message) = 0;
    virtual void handleInboundMessageReceived(const Json::Value message) = 0;

    std::unique_ptr<PendingRequestTable<std::string, Json::Value>> m_pending;
};

}  // namespace Communication
}  // namespace DeviceFramework2
}  // namespace Halvane
