#pragma once

#include "TcpPeer.h"

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace PlyraTest {

/// A JSON-RPC device on 127.0.0.1 over a TcpPeer: it splits what each connection sends at
/// its NULs (runs of NULs end nothing), records each request text in order and answers it
/// through its responder, whose sends go out one after the other (so one reply may be split
/// over several sends, or two replies joined in one). Without a responder it answers from a
/// table of method -> result, and an error reply for a method it does not know. It can push
/// notifications at any time. All callbacks run on the peer's thread.
class JsonRpcPeer {
public:
    struct Request {
        int connection = 0;  // index of the connection it came on
        std::string text;    // without its NUL
    };
    /// The sends that answer a request (none for silence).
    using Responder = std::function<std::vector<std::string>(const Request&)>;

    /// Listens on `port` (0: a port the system chose).
    explicit JsonRpcPeer(int port = 0);
    /// Listens on `address` (dotted IPv4 of the loopback net) and `port` (0: one the system chose).
    JsonRpcPeer(const std::string& address, int port);
    ~JsonRpcPeer();
    JsonRpcPeer(const JsonRpcPeer&) = delete;
    JsonRpcPeer& operator=(const JsonRpcPeer&) = delete;

    int port() const { return m_tcp.port(); }
    TcpPeer& tcp() { return m_tcp; }

    void setResponder(Responder responder);
    /// Table answer: {"id":<the request's id>,"jsonrpc":"2.0","result":result} and a NUL.
    void setResult(const std::string& method, const Json::Value& result);
    /// Keeps request texts (on at first); off for long runs.
    void setRecording(bool on);

    std::vector<Request> requests() const;
    /// Waits until `count` requests arrived in all; false when `timeout` passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    /// Sends raw bytes on the latest connection.
    void push(const std::string& bytes);
    /// Pushes {"jsonrpc":"2.0","method":method,"params":params} and a NUL.
    void notify(const std::string& method, const Json::Value& params);

    /// The value of a request or reply text (null when it does not parse).
    static Json::Value parse(const std::string& text);
    /// The reply text to `request`: {"id":<its id>,"jsonrpc":"2.0","result":result} and a NUL.
    static std::string replyTo(const Request& request, const Json::Value& result);
    /// The error reply {"error":{"code":code,"message":message},"id":id,"jsonrpc":"2.0"} and a NUL.
    static std::string errorTo(const Json::Value& id, int code, const std::string& message);
    /// The request's "id" as written, read without parsing the whole text when it comes first.
    static Json::Value idOf(const std::string& text);

private:
    void received(int connection, const std::string& bytes);
    std::vector<std::string> answer(const Request& request);

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_arrived;
    Responder m_responder;
    std::map<std::string, Json::Value> m_results;
    std::map<int, std::string> m_pending;  // bytes of a request begun, per connection
    std::vector<Request> m_requests;
    std::size_t m_requestCount = 0;
    bool m_recording = true;
    TcpPeer m_tcp;  // last: its thread stops before the members it calls into go
};

}  // namespace PlyraTest
