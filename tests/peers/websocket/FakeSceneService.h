#pragma once

#include "WebSocketPeer.h"
#include <json/json.h>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace PlyraTest {

/// A web scene service on 127.0.0.1 (wss with the given certificate, or ws without one): it
/// answers the JSON-RPC requests "projector:discover" with the projector records it was given,
/// and "route:message" (params {"to", "hint", "message"}) with {"message": text}, where text is
/// the reply of the routed projector's table to the JSON-RPC request in "message": a result
/// or error set for the target and method, or "Method not found". Other requests get "Method
/// not found"; notifications no answer. Tables may change at any time, from any thread.
class FakeSceneService {
public:
    explicit FakeSceneService(const WebSocketPeer::Tls* tls = nullptr);
    ~FakeSceneService();
    FakeSceneService(const FakeSceneService&) = delete;
    FakeSceneService& operator=(const FakeSceneService&) = delete;

    /// The "result" of "projector:discover" (null: the reply carries no result).
    void setProjectors(const Json::Value& result);
    /// What the projector `target` answers to `method`: a result.
    void setRoutedResult(const std::string& target, const std::string& method, const Json::Value& result);
    /// "wss://<host>:<port><path>" (or ws).
    std::string url(const std::string& host, const std::string& path) const;
    /// Every request received, parsed, in order.
    std::vector<Json::Value> requests() const;
    /// How many requests of `method` arrived.
    std::size_t count(const std::string& method) const;
    /// Waits until `count` connections of clients have closed (or `timeout` passed).
    bool waitForClosedConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::vector<std::string> answer(const std::string& text);

    mutable std::mutex m_mutex;  // guards the tables and the record
    Json::Value m_projectors;
    std::map<std::pair<std::string, std::string>, Json::Value> m_routed;
    std::vector<Json::Value> m_requests;
    std::unique_ptr<WebSocketPeer> m_peer;  // last: stops first, while the tables still live
};

}  // namespace PlyraTest
