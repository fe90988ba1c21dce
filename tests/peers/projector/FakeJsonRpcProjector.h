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

/// A JSON-RPC projector on 127.0.0.1 (or another loopback address, see below), each side on a
/// port the system chose. Its JSON-RPC side takes NUL-ended requests on any number of
/// connections, records every one in order and answers it from its table, or through a
/// responder when one is set. The table is keyed by method and item, the item being the first
/// element of the request's "params" when that is a list whose first element is a text ("get"
/// with ["PWR"] has the item "PWR"); an answer set for the method alone (item "") answers the
/// items that have none of their own. An answer is a result, an error (code, message), silence
/// or raw sends, and may push further texts (notifications) right after it; a list of answers is
/// given out one per request, the last one for every request after it. A method it does not know
/// gets the "Method not found" error, a notification (no "id") no answer. It can also push
/// notifications at any time. Its HTTP side is a FakeHttpUploadServer: multipart POSTs to
/// "/cgi-bin/upload" and the other upload paths answer {"token":"<n>"}, "/cgi-bin/post"
/// {"result": 0}.
///
/// A device's fixed port (the family's 3003) cannot be shared by two tests that run at once, so
/// such a test listens on a loopback address of its own (127.0.0.x, x > 1); the HTTP side stays
/// on 127.0.0.1 with a port the system chose.
///
/// An answer may be held back: it goes out, on the connection its request came on, only when
/// releaseHeld() is called (by the test or by a responder, for instance one that answers a
/// cancel sent on another connection), so a late answer needs no real waiting. A responder of
/// one method answers that method in place of the table, the table the others.
///
/// kill() stops both sides as a projector that crashed or lost power: open connections end and
/// new ones are refused. restart() listens again on the same address and ports; the table, the
/// responder, the HTTP replies and every record stay, and the requests of the new life carry
/// its number.
///
/// Thread rule: kill(), restart(), isRunning(), push(), notify() and the destructor are called
/// from one thread (the test's) and not while another thread calls into the projector; every
/// other member may be called from any thread. Answers and responders run on the peers' threads.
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

    /// One answer of the table.
    struct Answer {
        enum class Kind { Result, Error, Silence, Raw };
        Kind kind = Kind::Silence;
        Json::Value result;               // Result: {"id":<the request's id>,"jsonrpc":"2.0","result":result}
        int code = 0;                     // Error: {"error":{"code":code,"message":message},"id":...}
        std::string message;              //
        std::vector<std::string> sends;   // Raw: sent as they stand (a NUL only where written)
        std::vector<std::string> pushes;  // sent after the answer, also after silence
        bool held = false;                // the answer and its pushes wait for releaseHeld()

        static Answer withResult(const Json::Value& result);
        static Answer withError(int code, const std::string& message);
        static Answer silence();
        static Answer raw(std::vector<std::string> sends);
        /// Pushes {"jsonrpc":"2.0","method":method,"params":params} and a NUL after the answer.
        Answer& thenNotify(const std::string& method, const Json::Value& params);
        /// Holds the answer back until releaseHeld().
        Answer& heldBack();
    };

    /// The JSON-RPC port of the family's projectors.
    static constexpr int kFamilyPort = 3003;

    /// On 127.0.0.1, JSON-RPC on a port the system chose.
    FakeJsonRpcProjector();
    /// JSON-RPC on `address` (dotted IPv4 of the loopback net) and `port` (0: one the system chose).
    FakeJsonRpcProjector(const std::string& address, int port);
    ~FakeJsonRpcProjector();
    FakeJsonRpcProjector(const FakeJsonRpcProjector&) = delete;
    FakeJsonRpcProjector& operator=(const FakeJsonRpcProjector&) = delete;

    /// The JSON-RPC port.
    int port() const { return m_port; }
    /// The JSON-RPC listen address.
    const std::string& address() const { return m_address; }
    int httpPort() const { return m_http.port(); }

    /// Table answer: {"id":<the request's id>,"jsonrpc":"2.0","result":result} and a NUL.
    void setResult(const std::string& method, const Json::Value& result);
    /// Table answer: {"error":{"code":code,"message":message},"id":<id>,"jsonrpc":"2.0"} and a
    /// NUL; it takes the place of a result of the same method.
    void setError(const std::string& method, int code, const std::string& message);
    /// Table answers for one item of `method` ("": every item without an answer of its own).
    void setResult(const std::string& method, const std::string& item, const Json::Value& result);
    void setError(const std::string& method, const std::string& item, int code, const std::string& message);
    /// No answer at all, as a projector that ignores the request.
    void setSilent(const std::string& method, const std::string& item = std::string());
    void setAnswer(const std::string& method, const std::string& item, Answer answer);
    /// One answer per request in turn; the last one answers every later request.
    void setAnswers(const std::string& method, const std::string& item, std::vector<Answer> answers);
    /// Drops the table entry of `method` and `item`.
    void clearAnswer(const std::string& method, const std::string& item = std::string());
    /// Answers every request in place of the table (null: the table again).
    void setResponder(Responder responder);
    /// Answers the requests of `method` in place of the table (null: the table again); the
    /// responder of every request, when set, comes first.
    void setMethodResponder(const std::string& method, Responder responder);
    /// Keeps `sends` back until releaseHeld(), to go out on the connection of `request`. For
    /// responders, which may call it on the peer's thread.
    void hold(const Request& request, std::vector<std::string> sends);
    /// Sends the held answers of this life, oldest first, each on the connection its request came
    /// on (one that has closed meanwhile gets nothing), and answers how many there were. From any
    /// thread, a responder's too.
    std::size_t releaseHeld();
    /// Answers held back and not yet released.
    std::size_t heldCount() const;
    /// What the HTTP side answers on `path`.
    void setHttpReply(const std::string& path, const std::string& json);

    /// Keeps request texts (on at first); off for long runs, which are still counted.
    void setRecording(bool on);
    /// Every JSON-RPC request of every life, in order (while recording).
    std::vector<Request> requests() const;
    /// How many recorded requests asked `method` for `item` ("" : any item, or none).
    std::size_t count(const std::string& method, const std::string& item = std::string()) const;
    /// The items of the recorded requests of `method`, in order ("" for a request without one).
    std::vector<std::string> items(const std::string& method) const;
    /// The method and item of a request text (both "" when it does not parse).
    static std::pair<std::string, std::string> methodAndItem(const std::string& text);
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
    struct Script {
        std::vector<Answer> answers;
        std::size_t next = 0;
    };
    std::map<std::pair<std::string, std::string>, Script> m_table;  // by method and item
    Responder m_responder;
    std::map<std::string, Responder> m_methodResponders;
    struct Held {
        Request request;
        std::vector<std::string> sends;
    };
    std::vector<Held> m_held;
    std::vector<Request> m_requests;
    std::size_t m_requestCount = 0;
    bool m_recording = true;
    int m_life = 0;
    int m_port = 0;
    std::string m_address;
    PlatformTesting::FakeHttpUploadServer m_http;
    std::unique_ptr<JsonRpcPeer> m_rpc;  // null while killed; last: it calls into the members above
};

}  // namespace PlyraTest
