#pragma once

#include "JsonRpcPeer.h"
#include "Testing/FakeHttpUploadServer.h"

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace PlyraTest {

/// A JSON-RPC projector on 127.0.0.1, each side on a port the system chose. Its JSON-RPC side
/// takes NUL-ended requests on any number of connections, records every one in order and
/// answers it from a table of method -> result or method -> error (code, message), or through
/// a responder when one is set; a method it does not know gets the "Method not found" error,
/// a notification (no "id") no answer. It can push notifications. Its HTTP side is a
/// FakeHttpUploadServer: multipart POSTs to "/cgi-bin/upload" and the other upload paths
/// answer {"token":"<n>"}, "/cgi-bin/post" {"result": 0}.
///
/// kill() stops both sides as a projector that crashed or lost power: open connections end and
/// new ones are refused. restart() listens again on the same two ports; the table, the
/// responder, the HTTP replies and every record stay, and the requests of the new life carry
/// its number.
///
/// Thread rule: kill(), restart(), isRunning(), push(), notify() and the destructor are called from one
/// thread (the test's) and not while another thread calls into the projector; every other
/// member may be called from any thread. Answers and responders run on the peers' threads.
class FakeJsonRpcProjector {
public:
    struct Request {
        int life = 0;        // 0 until the first restart, then 1, ...
        int connection = 0;  // index of the connection within its life
        std::string text;    // without its NUL
    };
    /// The sends that answer a request (none for silence).
    using Responder = std::function<std::vector<std::string>(const Request&)>;
    using Upload = PlatformTesting::FakeHttpUploadServer::Request;

    FakeJsonRpcProjector();
    ~FakeJsonRpcProjector();
    FakeJsonRpcProjector(const FakeJsonRpcProjector&) = delete;
    FakeJsonRpcProjector& operator=(const FakeJsonRpcProjector&) = delete;

    /// The JSON-RPC port.
    int port() const { return m_port; }
    int httpPort() const { return m_http.port(); }

    /// Table answer: {"id":<the request's id>,"jsonrpc":"2.0","result":result} and a NUL.
    void setResult(const std::string& method, const Json::Value& result);
    /// Table answer: {"error":{"code":code,"message":message},"id":<id>,"jsonrpc":"2.0"} and a
    /// NUL; it takes the place of a result of the same method.
    void setError(const std::string& method, int code, const std::string& message);
    /// Answers every request in place of the table (null: the table again).
    void setResponder(Responder responder);
    /// What the HTTP side answers on `path`.
    void setHttpReply(const std::string& path, const std::string& json);

    /// Keeps request texts (on at first); off for long runs, which are still counted.
    void setRecording(bool on);
    /// Every JSON-RPC request of every life, in order (while recording).
    std::vector<Request> requests() const;
    /// Waits until `count` requests arrived in all lives; false when `timeout` passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    /// Every HTTP request of every life, in order, with its multipart parts.
    std::vector<Upload> uploads() const;
    bool waitForUploads(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    /// Sends raw bytes on the latest JSON-RPC connection of this life.
    void push(const std::string& bytes);
    /// Pushes {"jsonrpc":"2.0","method":method,"params":params} and a NUL.
    void notify(const std::string& method, const Json::Value& params);

    void kill();
    void restart();
    bool isRunning() const { return m_rpc != nullptr; }

private:
    std::vector<std::string> answer(int life, const JsonRpcPeer::Request& request);
    void listen();

    mutable std::mutex m_mutex;  // guards everything below but the peers
    std::condition_variable m_arrived;
    std::map<std::string, Json::Value> m_results;
    std::map<std::string, std::pair<int, std::string>> m_errors;
    Responder m_responder;
    std::vector<Request> m_requests;
    std::size_t m_requestCount = 0;
    bool m_recording = true;
    int m_life = 0;
    int m_port = 0;
    PlatformTesting::FakeHttpUploadServer m_http;
    std::unique_ptr<JsonRpcPeer> m_rpc;  // null while killed; last: it calls into the members above
};

}  // namespace PlyraTest
